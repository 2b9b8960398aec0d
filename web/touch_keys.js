// The on-screen keys for touch screens: shown on a coarse pointer and whenever a touch
// arrives, hidden again by a real key press. A key goes down when the finger lands and up when
// it lifts or slides off; each finger is followed on its own, so none sticks. "Type" brings up
// the device's own keyboard, whose characters, Backspace and Enter reach the game as key presses.
(function () {
  var game = Module.cgaGame;
  var pad = document.getElementById('pad');
  if (!pad || !game.pad) return;
  pad.style.setProperty('--portrait', game.padColumns.portrait);
  pad.style.setProperty('--landscape', game.padColumns.landscape);

  // What a finger on a key gives the game: the key press the keyboard would give.
  function press(key, code) {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: key, code: code, bubbles: true, cancelable: true }));
  }
  function release(key, code) {
    document.dispatchEvent(new KeyboardEvent('keyup', { key: key, code: code, bubbles: true, cancelable: true }));
  }

  // The device keyboard types into a field that always holds one invisible mark: a character
  // typed comes after it, a Backspace takes it away, and either is passed on and the mark put back.
  var mark = '\u200b';
  var typing = document.createElement('input');
  typing.id = 'typing';
  typing.setAttribute('autocomplete', 'off');
  typing.setAttribute('autocapitalize', 'off');
  typing.setAttribute('autocorrect', 'off');
  typing.setAttribute('spellcheck', 'false');
  typing.setAttribute('aria-label', 'Type to the game');
  typing.value = mark;
  pad.appendChild(typing);
  typing.addEventListener('input', function () {
    var text = typing.value;
    if (text.indexOf(mark) < 0) press('Backspace', 'Backspace');
    else Array.from(text.replace(mark, '')).forEach(function (c) { press(c, ''); });
    typing.value = mark;
    typing.setSelectionRange(1, 1);
  });
  typing.addEventListener('keydown', function (event) {
    // A device keyboard's keys without a name come through the input above; a named one (Enter,
    // Backspace on an empty field, a real keyboard's key) goes on to the game.
    if (event.key === 'Unidentified' || event.key === 'Process' || event.isComposing) event.stopPropagation();
  });

  var down = new Map();  // pointer id -> the button its finger holds
  function lift(id) {
    var button = down.get(id);
    if (!button) return;
    down.delete(id);
    var holders = Array.from(down.values()).filter(function (b) { return b === button; }).length;
    if (holders === 0) button.classList.remove('down');
    if (button.dataset.key) release(button.dataset.key, button.dataset.code);
  }
  game.pad.forEach(function (entry) {
    var button = document.createElement('button');
    button.type = 'button';
    button.tabIndex = -1;
    button.textContent = entry.label;
    if (entry.wide) button.classList.add('wide');
    if (entry.tall) button.classList.add('tall');
    if (entry.key) {
      button.dataset.key = entry.key;
      button.dataset.code = entry.code;
    }
    button.addEventListener('pointerdown', function (event) {
      // No focus, no text selection, no mouse events after it.
      event.preventDefault();
      // A finger is followed by the key under it: leaving the key lifts it.
      if (button.hasPointerCapture && button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
      lift(event.pointerId);
      down.set(event.pointerId, button);
      button.classList.add('down');
      if (entry.key) press(entry.key, entry.code);
    });
    button.addEventListener('pointerup', function (event) {
      lift(event.pointerId);
      // The device's keyboard comes up only for a focus given in answer to the finger.
      if (entry.typing) {
        typing.focus();
        typing.setSelectionRange(1, 1);
      }
    });
    button.addEventListener('pointerleave', function (event) { lift(event.pointerId); });
    button.addEventListener('pointercancel', function (event) { lift(event.pointerId); });
    pad.appendChild(button);
  });

  function show(on) {
    if (pad.hidden === !on) return;
    pad.hidden = !on;
    if (!on) typing.blur();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) show(true);
  document.addEventListener('touchstart', function () { show(true); }, { capture: true, passive: true });
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') show(true);
  }, true);
  document.addEventListener('keydown', function (event) {
    if (event.isTrusted && event.target !== typing) show(false);
  }, true);
  // No long press brings up a menu over the picture or the keys.
  document.addEventListener('contextmenu', function (event) {
    if (!pad.hidden) event.preventDefault();
  });
})();
