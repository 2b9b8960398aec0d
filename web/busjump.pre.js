// The bus-jump page keeps no files.
Module.cgaGame = { title: 'Bus-Leaper', storesFiles: false, holeFiles: 0 };
