// The page as an installed app: the service worker keeps the site for play without the
// network, and the browser is asked to keep the site's storage (the hall of fame) instead of
// clearing it when space runs short. Both wait until the game runs, so that on a slow line the
// worker's copying does not hold up the game's own code.
(function () {
  function offline() {
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().catch(function (error) { console.warn('Storage not kept:', error); });
    }
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    // A page rendering its sound offline for a test (?audio=offline) keeps the tab to the game:
    // the worker's copying (the browser compiles the code files it keeps) would share its time.
    if (new URLSearchParams(location.search).get('audio') === 'offline') return;
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      // The game plays on; only a later visit without the network will not.
      console.warn('No offline copy of the site:', error);
    });
  }
  Module.postRun = [].concat(Module.postRun || []);
  Module.postRun.push(offline);
})();
