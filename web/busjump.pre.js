// The bus-jump page keeps no files. Its on-screen keys: the throttle and one large key for
// every "press any key".
Module.cgaGame = {
  program: 'busjump', title: 'Bus-Leaper', storesFiles: false, holeFiles: 0,
  padColumns: { portrait: 4, landscape: 2 },
  pad: [
    { label: '4', key: '4', code: 'Digit4' }, { label: '6', key: '6', code: 'Digit6' },
    { label: 'any key', key: ' ', code: 'Space', wide: true, tall: true },
  ],
};
