// The golf page: its hall of fame is kept in the browser, its holes come from the site.
Module.cgaGame = { title: 'Minigolf', storesFiles: true, holeFiles: 36 };
