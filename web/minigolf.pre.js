// The golf page: its hall of fame is kept in the browser, its holes come from the site. The
// on-screen keys are the game's: turning, striking, the boss key, quitting and the answers;
// "Type" brings up the device's own keyboard for the players' names.
Module.cgaGame = {
  program: 'minigolf', title: 'Minigolf', storesFiles: true, holeFiles: 36,
  padColumns: { portrait: 5, landscape: 4 },
  pad: [
    { label: ',', key: ',', code: 'Comma' }, { label: '.', key: '.', code: 'Period' },
    { label: 'Space', key: ' ', code: 'Space' }, { label: 'q', key: 'q', code: 'KeyQ' },
    { label: 'Esc', key: 'Escape', code: 'Escape' },
    { label: '1', key: '1', code: 'Digit1' }, { label: '2', key: '2', code: 'Digit2' },
    { label: '3', key: '3', code: 'Digit3' }, { label: '4', key: '4', code: 'Digit4' },
    { label: '5', key: '5', code: 'Digit5' }, { label: '6', key: '6', code: 'Digit6' },
    { label: '7', key: '7', code: 'Digit7' }, { label: '8', key: '8', code: 'Digit8' },
    { label: '9', key: '9', code: 'Digit9' }, { label: '0', key: '0', code: 'Digit0' },
    { label: 'Y', key: 'Y', code: 'KeyY' }, { label: 'N', key: 'N', code: 'KeyN' },
    { label: 'Enter', key: 'Enter', code: 'Enter' }, { label: 'Type', typing: true, wide: true },
  ],
};
