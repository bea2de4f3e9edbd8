// The page around the game: the build the browser can run, the picture's scale (over the
// whole page in a host's frame), the fullscreen buttons, the touch controls, the seed from the
// address, replays to watch (from the address or dropped on the page) and runs to race (from
// the address: a board's line), the records and best
// runs kept in the browser's storage (the best runs to download), the notices (every end of
// the game reaches one, with what comes next), and what a game host's frame and offline play
// need.
'use strict';

(function () {
  const WIDTH = 320;
  const HEIGHT = 180;
  const PROGRAM_DIR = '/pyrelle';
  const RECORDS = 'pyrelle.sav';  // its storage key is its name, as for every file kept
  // What the game writes beside its records, kept in the storage too (as base64): the best
  // runs' replays, and the daily cave's best result and replays. The replays can be
  // downloaded, each by its button (index.html).
  const BESIDE_RECORDS = ['pyrelle-meilleur.rpl', 'pyrelle-meilleur-nuit.rpl', 'pyrelle-jour.sav',
                          'pyrelle-jour.rpl', 'pyrelle-jour-nuit.rpl'];
  const REPLAY_FILE = PROGRAM_DIR + '/relecture.rpl';
  const GHOST_FILE = PROGRAM_DIR + '/fantome.rpl';  // another player's run to race
  const DROPPED_KEY = 'pyrelle.relecture';  // a dropped replay, across the reload it asks for
  const MOST_REPLAY_BYTES = 4 * 1024 * 1024;  // as the game reads at most

  // The zip for game hosts keeps its files for offline play with a service worker, which its
  // index.html names on this script's tag; the build folder has none, so that a rebuilt game
  // shows at the next reload.
  const OFFLINE_WORKER = document.currentScript && document.currentScript.dataset.serviceWorker;

  const canvas = document.getElementById('ecran');
  const frame = document.getElementById('cadre');
  const notice = document.getElementById('avis');

  // A notice below the picture; `also` keeps the one already shown, above the new one.
  function tell(text, also = false) {
    notice.textContent = also && !notice.hidden ? notice.textContent + '\n' + text : text;
    notice.hidden = false;
    fit();
  }

  // In a host's frame, or where the notice and the bar under the picture would cost it a
  // whole scale step, the picture takes the whole page: the notice lies over its top, the bar
  // over its bottom (shown under a mouse, away on a touch screen), and a small button in the
  // corner keeps fullscreen within reach. Their heights are the same either way (as wide), so
  // that the choice holds once made.
  const IN_FRAME = window.self !== window.top;
  const bar = document.getElementById('bas');
  function lay_out() {
    const ratio = window.devicePixelRatio || 1;
    const page = document.documentElement;
    const below = bar.getBoundingClientRect().height +
                  (notice.hidden ? 0 : notice.getBoundingClientRect().height);
    const whole = whole_scale(page.clientWidth, page.clientHeight, ratio);
    const beside = whole_scale(page.clientWidth, page.clientHeight - below, ratio);
    document.body.classList.toggle('recouvert', IN_FRAME || beside < whole);
  }

  // The largest whole scale that fits, counted in the screen's own pixels: at a device pixel
  // ratio of 1.25 a scale chosen in CSS pixels would make game pixels 3 or 4 screen pixels
  // wide, unevenly. The canvas is k screen pixels per game pixel and starts on a whole screen
  // pixel (the frame does, at the page's top left). Only a space smaller than the picture gets
  // a fractional scale, proportions kept.
  const whole_scale = (width, height, ratio) =>
    Math.floor(Math.min(Math.floor(width * ratio) / WIDTH, Math.floor(height * ratio) / HEIGHT));
  function fit() {
    lay_out();
    const ratio = window.devicePixelRatio || 1;
    const area = frame.getBoundingClientRect();
    const k = whole_scale(area.width, area.height, ratio);
    if (k < 1) {
      const scale = Math.max(Math.min(area.width / WIDTH, area.height / HEIGHT), 0.1);
      canvas.style.width = WIDTH * scale + 'px';
      canvas.style.height = HEIGHT * scale + 'px';
      canvas.style.transform = 'translate(' + (area.width - WIDTH * scale) / 2 + 'px, ' +
                               (area.height - HEIGHT * scale) / 2 + 'px)';
      return;
    }
    // Laid out in screen pixels, then shrunk by the ratio: a length such as 1280 / 1.5 CSS
    // pixels would be rounded by the layout, and the picture drawn over 1281 screen pixels.
    canvas.style.width = WIDTH * k + 'px';
    canvas.style.height = HEIGHT * k + 'px';
    const left = Math.floor((Math.floor(area.width * ratio) - WIDTH * k) / 2);
    const top = Math.floor((Math.floor(area.height * ratio) - HEIGHT * k) / 2);
    canvas.style.transform = 'scale(' + 1 / ratio + ') translate(' + left + 'px, ' + top + 'px)';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (window.ResizeObserver) {
    const watch = new ResizeObserver(fit);  // the notice, the help, the buttons shown
    for (const part of [frame, bar, notice]) watch.observe(part);
  }
  // A new device pixel ratio (zoom, another screen) does not always resize the window: the
  // page watches the ratio it fitted for, and only that one.
  let ratio_watched = null;
  function fit_and_watch() {
    fit();
    if (!window.matchMedia) return;
    if (ratio_watched) ratio_watched.removeEventListener('change', fit_and_watch);
    ratio_watched = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
    ratio_watched.addEventListener('change', fit_and_watch);
  }
  fit_and_watch();

  // The cross is one touch area, as a pad's: the thumb on it holds the direction it points
  // to from the centre, one of eight (a diagonal holds both arrows), and sliding it changes
  // the direction without lifting. One thumb steers; the other keeps the buttons.
  const CROSS_SECTORS = [['ArrowRight'], ['ArrowRight', 'ArrowDown'], ['ArrowDown'],
                         ['ArrowDown', 'ArrowLeft'], ['ArrowLeft'], ['ArrowLeft', 'ArrowUp'],
                         ['ArrowUp'], ['ArrowUp', 'ArrowRight']];
  const CROSS_DEAD_ZONE = 0.15;  // of the cross's width, around its centre: nothing held
  function follow_thumb_on_cross(cross) {
    const arrows = new Map(Array.from(cross.querySelectorAll('button'),
                                      (button) => [button.dataset.code, button]));
    let thumb = null;  // the pointer on the cross
    let held = [];
    const hold = (codes) => {
      for (const code of held) {
        if (codes.includes(code)) continue;
        arrows.get(code).classList.remove('tenu');
        send_key('keyup', code);
      }
      for (const code of codes) {
        if (held.includes(code)) continue;
        arrows.get(code).classList.add('tenu');
        send_key('keydown', code);
      }
      held = codes;
    };
    const pointed = (event) => {
      const area = cross.getBoundingClientRect();
      const x = event.clientX - (area.left + area.width / 2);
      const y = event.clientY - (area.top + area.height / 2);
      if (Math.hypot(x, y) < CROSS_DEAD_ZONE * area.width) return [];
      const sector = Math.round(Math.atan2(y, x) / (Math.PI / 4));
      return CROSS_SECTORS[(sector + 8) % 8];
    };
    cross.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (thumb !== null) return;
      thumb = event.pointerId;
      if (cross.setPointerCapture) cross.setPointerCapture(thumb);
      hold(pointed(event));
    });
    cross.addEventListener('pointermove', (event) => {
      if (event.pointerId === thumb) hold(pointed(event));
    });
    const lifted = (event) => {
      if (event.pointerId !== thumb) return;
      thumb = null;
      hold([]);
    };
    cross.addEventListener('pointerup', lifted);
    cross.addEventListener('pointercancel', lifted);
    cross.addEventListener('lostpointercapture', lifted);
  }

  // Touch controls, shown on a touch screen and hidden once a key or a gamepad is used. They
  // press and release the game's own keys, as the keyboard does, so that the game sees the
  // same held keys either way. A tap on the picture is Enter (it starts a run from the title).
  const touch = document.getElementById('tactile');
  function send_key(type, code, key) {
    window.dispatchEvent(new KeyboardEvent(type, {code, key: key || code, bubbles: true}));
  }
  // A touch control's tap is its key alone: the click the browser makes of it afterwards
  // never reaches what lies under it (the picture's "tap to play again").
  touch.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
  });
  touch.addEventListener('contextmenu', (event) => event.preventDefault());
  for (const button of document.querySelectorAll('#boutons button')) {
    const code = button.dataset.code;
    const key = button.dataset.key;
    let held = false;
    const release = () => {
      if (!held) return;
      held = false;
      button.classList.remove('tenu');
      send_key('keyup', code, key);
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (button.setPointerCapture) button.setPointerCapture(event.pointerId);
      held = true;
      button.classList.add('tenu');
      send_key('keydown', code, key);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
  }
  follow_thumb_on_cross(document.getElementById('croix'));
  canvas.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'mouse') return;  // a click only focuses, as before
    send_key('keydown', 'Enter', 'Enter');
    send_key('keyup', 'Enter', 'Enter');
  });
  // The key help gives way to the touch help, which says what to tap.
  const show_touch = (shown) => {
    if (touch.hidden === !shown) return;
    touch.hidden = !shown;
    document.body.classList.toggle('tactile', shown);
  };
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) show_touch(true);
  window.addEventListener('touchstart', () => show_touch(true), {passive: true});
  window.addEventListener('keydown', (event) => {
    if (event.isTrusted) show_touch(false);
  }, true);
  window.addEventListener('gamepadconnected', () => show_touch(false));

  // In a game host's frame the keys that scroll a page scroll neither this one nor the host's
  // around it, whether the game runs yet or not; a click anywhere on the picture's frame gives
  // the game the keyboard.
  const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
                               'PageUp', 'PageDown', 'Home', 'End']);
  window.addEventListener('keydown', (event) => {
    if (SCROLL_KEYS.has(event.code) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
    }
  });
  frame.addEventListener('pointerdown', () => canvas.focus());

  function toggle_fullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (frame.requestFullscreen) {
      frame.requestFullscreen().catch(() => tell('Le plein écran est refusé par le navigateur.'));
    }
  }
  // The bar's button, and the corner's when the picture takes the whole page. The corner's
  // is in the picture's frame, so that it stays in fullscreen, to leave it.
  for (const button of [document.getElementById('plein-ecran'), document.getElementById('coin')]) {
    button.addEventListener('click', (event) => {
      event.stopPropagation();  // not a click on the picture
      button.blur();  // Space and Enter belong to the game, not to the button
      toggle_fullscreen();
    });
  }
  // In a host's frame F11 would fill the screen with the host's page, the game as small as
  // before: there it is the game's own fullscreen, as the corner's button.
  window.addEventListener('keydown', (event) => {
    if (IN_FRAME && event.code === 'F11' && !event.repeat) {
      event.preventDefault();
      toggle_fullscreen();
    }
  });

  if (typeof WebAssembly !== 'object') {
    tell('Ce navigateur ne sait pas exécuter WebAssembly : Pyrelle ne peut pas y tourner. ' +
         'Essayez un navigateur récent (Firefox, Chromium, Safari).');
    return;
  }

  // The smallest module that uses what the fast build needs, a SIMD instruction (a v128
  // constant, dropped) and bulk memory (a memory.fill of nothing): where the browser cannot
  // validate it, the build without either is loaded.
  const FAST_BUILD_PROBE = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x04, 0x01, 0x60, 0x00, 0x00,              // types: one, () -> ()
    0x03, 0x02, 0x01, 0x00,                          // functions: one, of that type
    0x05, 0x03, 0x01, 0x00, 0x00,                    // memories: one, of no pages
    0x0a, 0x20, 0x01, 0x1e, 0x00,                    // code: one body of 30 bytes, no locals
    0xfd, 0x0c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // v128.const 0
    0x1a,                                            // drop
    0x41, 0x00, 0x41, 0x00, 0x41, 0x00,              // i32.const 0, three times
    0xfc, 0x0b, 0x00,                                // memory.fill
    0x0b,                                            // end
  ]);
  // Each file by its whole name: the zip for game hosts renames them (scripts/web-zip.mjs).
  const BUILD = WebAssembly.validate(FAST_BUILD_PROBE)
                    ? {script: 'pyrelle.js', wasm: 'pyrelle.wasm'}
                    : {script: 'pyrelle-scalar.js', wasm: 'pyrelle-scalar.wasm'};

  // Why a file could not be fetched, in French for the notice: a response that is not the
  // file, or none at all. The browser's own words (« 404 Not Found », « Failed to fetch »)
  // go to the console only.
  function fetch_failure(file, failure) {
    const status = failure instanceof Response ? failure.status : 0;
    console.warn(file + ' : ' + (status ? status + ' ' + failure.statusText : failure.message));
    if (!status) return 'le serveur n\'a pas répondu';
    if (status === 404 || status === 410) return 'le fichier n\'est pas sur le serveur';
    if (status === 401 || status === 403) return 'le serveur en refuse l\'accès';
    if (status >= 500) return 'le serveur est en panne';
    return 'le serveur ne l\'a pas envoyé';
  }

  // The game's WebAssembly, fetched once by the page rather than by Emscripten's loader, which
  // fetches a missing or damaged file a second time and leaves only English for the player.
  // Compiled as it arrives where the server says what it is (browsers then keep the compiled
  // code for the next visit).
  async function instantiate(imports) {
    const file = BUILD.wasm;
    let response;
    try {
      response = await fetch(file);
    } catch (e) {
      const why = fetch_failure(file, e);
      tell(window.location.protocol === 'file:'
               ? 'Pyrelle ne peut pas démarrer depuis un fichier ouvert sur le disque : le ' +
                     'navigateur n\'y charge pas le programme du jeu. Servez ce dossier avec ' +
                     'un serveur web (scripts/web.sh le fait) et ouvrez son adresse.'
               : 'Le programme du jeu (' + file + ') n\'a pas pu être chargé : ' + why +
                     '. Rechargez la page.');
      throw e;
    }
    if (!response.ok) {
      tell('Le programme du jeu (' + file + ') n\'a pas pu être chargé : ' +
           fetch_failure(file, response) + '. Rechargez la page ; si rien ne change, le site ' +
           'est incomplet.');
      throw new Error(file + ' : ' + response.status);
    }
    try {
      if (WebAssembly.instantiateStreaming &&
          response.headers.get('Content-Type') === 'application/wasm') {
        return await WebAssembly.instantiateStreaming(response, imports);
      }
      return await WebAssembly.instantiate(await response.arrayBuffer(), imports);
    } catch (e) {
      console.warn(file + ' : ' + e.message);
      tell('Le programme du jeu (' + file + ') est abîmé : le navigateur ne peut pas ' +
           'l\'exécuter. Rechargez la page ; si rien ne change, le site est à refaire.');
      throw e;
    }
  }

  // The game's arguments from the address and the browser's settings. ?seed=42 plays the cave
  // of that seed, so that a cave can be shared by a link: only a decimal number that fits in
  // 64 bits is passed on. ?daily plays the day's cave, which has its seed already; ?ghost
  // shows the best run's firefly as a ghost; ?fantome=ADDRESS races that run instead, in its
  // own cave unless ?daily or ?seed names one. A browser set to reduce motion asks the game
  // for less of it. A replay to watch takes none of these: it plays as it was recorded.
  function game_arguments(replay, ghost) {
    if (replay) return ['--replay', REPLAY_FILE];
    const address = new URLSearchParams(window.location.search);
    const found = [];
    const seed = address.get('seed');
    if (address.has('daily')) {
      found.push('--daily');
      if (seed !== null) tell('Graine ignorée : la grotte du jour a la sienne.');
    } else if (seed !== null && /^[0-9]{1,20}$/.test(seed) && BigInt(seed) < (1n << 64n)) {
      found.push('--seed', seed);
    } else if (seed !== null) {
      tell('Graine ignorée (un nombre entier de 0 à 18446744073709551615) : partie au hasard.');
    }
    if (ghost) {
      found.push('--ghost-replay', GHOST_FILE);
    } else if (address.has('ghost')) {
      found.push('--ghost');
    }
    if (window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches) {
      found.push('--reduced-motion');
    }
    return found;
  }

  // The replay to watch ({bytes, name, dropped}), or null: one dropped on the page just
  // before it reloaded, else the one ?replay=ADDRESS names (fetched from there, relative to
  // the page).
  async function replay_to_watch() {
    try {
      const dropped = window.sessionStorage.getItem(DROPPED_KEY);
      if (dropped !== null) {
        window.sessionStorage.removeItem(DROPPED_KEY);
        return {bytes: from_base64(dropped), name: 'relecture déposée', dropped: true};
      }
    } catch (e) {
      // No session storage: nothing can have been dropped.
    }
    const address = new URLSearchParams(window.location.search).get('replay');
    if (address === null) return null;
    return fetch_run(address, (why) => {
      tell('Relecture introuvable (' + address + ') : ' + why + '. Partie normale.');
      return null;
    });
  }

  // The run to race that ?fantome=ADDRESS names ({bytes, name}), or null.
  async function ghost_to_race() {
    const address = new URLSearchParams(window.location.search).get('fantome');
    if (address === null) return null;
    return fetch_run(address, (why) => {
      tell('Fantôme introuvable (' + address + ') : ' + why + '. Partie sans lui.');
      return null;
    });
  }

  // A replay's bytes fetched from `address` (relative to the page) as {bytes, name}, or what
  // `missing` makes of why it could not be.
  async function fetch_run(address, missing) {
    let response;
    try {
      response = await fetch(new URL(address, window.location.href));
    } catch (e) {
      return missing(fetch_failure(address, e));
    }
    if (!response.ok) return missing(fetch_failure(address, response));
    try {
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length > MOST_REPLAY_BYTES) {
        return missing('le fichier est trop grand pour être une relecture');
      }
      return {bytes, name: address, dropped: false};
    } catch (e) {
      return missing(fetch_failure(address, e));  // cut off while it came
    }
  }

  function to_base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  const from_base64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

  // A .rpl file dropped anywhere on the page: the page starts again to watch it.
  function take_dropped_replays() {
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      const file = event.dataTransfer.files[0];
      if (!file) return;
      if (file.size > MOST_REPLAY_BYTES) {
        tell('Ce fichier est trop grand pour être une relecture.');
        return;
      }
      file.arrayBuffer().then((buffer) => {
        try {
          window.sessionStorage.setItem(DROPPED_KEY, to_base64(new Uint8Array(buffer)));
        } catch (e) {
          tell('Le navigateur refuse de garder la relecture le temps de recharger la page.');
          return;
        }
        const address = new URL(window.location.href);
        address.searchParams.delete('replay');
        window.location.href = address.href;
      });
    });
  }

  // The browser's storage, or null when it is refused (private windows, blocked cookies):
  // records then last as long as the page.
  function storage() {
    try {
      const store = window.localStorage;
      const probe = RECORDS + '.essai';
      store.setItem(probe, '1');
      store.removeItem(probe);
      return store;
    } catch (e) {
      return null;
    }
  }

  // A kept file as stored: the records as their text (as the page always kept them), any
  // other as base64.
  const stored_form = (name, bytes) =>
    name === RECORDS ? new TextDecoder().decode(bytes) : to_base64(bytes);
  const file_form = (name, text) => (name === RECORDS ? text : from_base64(text));

  // The game keeps its records beside its program file, found through /proc/self/exe: both
  // are made up in the in-memory file system, the files kept filled from the storage. The
  // game saves by renaming a finished temporary over a file; each such rename of a kept file
  // is copied back.
  function prepare_kept_files(FS) {
    FS.mkdir(PROGRAM_DIR);
    FS.writeFile(PROGRAM_DIR + '/pyrelle', '');
    FS.symlink(PROGRAM_DIR + '/pyrelle', '/proc/self/exe');
    const kept = [RECORDS, ...BESIDE_RECORDS];
    const store = storage();
    for (const name of store ? kept : []) {
      const saved = store.getItem(name);
      try {
        if (saved !== null) FS.writeFile(PROGRAM_DIR + '/' + name, file_form(name, saved));
      } catch (e) {
        console.warn(name + ' illisible dans le stockage : ' + e.message);
      }
    }
    // Said at the first save that cannot be kept, as the desktop says it, and only then.
    const told = new Set();
    const rename = FS.rename;
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      const path = FS.lookupPath(to).path;
      const name = path.slice(PROGRAM_DIR.length + 1);
      if (path !== PROGRAM_DIR + '/' + name || !kept.includes(name)) return;
      show_best_runs(FS);
      try {
        if (!store) throw new Error('stockage refusé');
        store.setItem(name, stored_form(name, FS.readFile(path)));
      } catch (e) {
        // Storage refused, or full since: the file stays in memory.
        console.warn(name + ' non sauvegardé : ' + e.message);
        const records = name === RECORDS;
        if (told.has(records)) return;
        told.add(records);
        tell(records ? 'Records non sauvegardés : le navigateur refuse de les garder. Ils ' +
                           'dureront le temps de cette page.'
                     : 'Meilleure partie non sauvegardée : le navigateur refuse de la garder. ' +
                           'Elle durera le temps de cette page.', true);
      }
    };
    show_best_runs(FS);
  }

  // A button for each best run the game has kept, which downloads its replay.
  const best_run_buttons = document.querySelectorAll('button[data-replay]');
  function show_best_runs(FS) {
    for (const button of best_run_buttons) {
      button.hidden = !FS.analyzePath(PROGRAM_DIR + '/' + button.dataset.replay).exists;
    }
    show_board_button(FS);
  }

  // The board of the day's cave: its address from ?tableau=ADRESSE, or from the small config
  // file a host may put beside the page (pyrelle-config.json: {"tableau": "ADRESSE"}). Once
  // the day's best run is kept (a day's victory), « Envoyer au classement » sends it there;
  // a run the board has taken is not offered again (the storage remembers it).
  const board_button = document.getElementById('envoyer');
  const SENT_KEY = 'pyrelle.envoyee';
  const DAY_RUN = PROGRAM_DIR + '/pyrelle-jour.rpl';
  let board_address = new URLSearchParams(window.location.search).get('tableau');
  let board_files = null;
  function show_board_button(FS) {
    board_files = FS;
    board_button.hidden = !board_address || !FS.analyzePath(DAY_RUN).exists ||
                          sent_before(FS.readFile(DAY_RUN));
  }
  function sent_before(bytes) {
    const store = storage();
    return store !== null && store.getItem(SENT_KEY) === to_base64(bytes);
  }
  function remember_sent(bytes) {
    const store = storage();
    try {
      if (store) store.setItem(SENT_KEY, to_base64(bytes));
    } catch (e) {
      console.warn('partie envoyée non retenue : ' + e.message);  // offered again: harmless
    }
  }
  if (!board_address && /^https?:$/.test(window.location.protocol)) {
    fetch('pyrelle-config.json', {cache: 'no-cache'})
        .then((r) => (r.ok ? r.json() : {}))
        .then((config) => {
          if (typeof config.tableau !== 'string' || board_address) return;
          board_address = config.tableau;
          if (board_files) show_board_button(board_files);
        })
        .catch(() => {});  // no config: no board
  }
  board_button.addEventListener('click', async () => {
    board_button.blur();  // Space and Enter belong to the game
    const name = window.prompt('Votre nom au classement (16 caractères au plus) :', '');
    if (name === null || name.trim() === '') return;
    const bytes = window.Module.FS.readFile(DAY_RUN);
    // The board's own address, relative to the page's or whole, with its API below it.
    const board = new URL(board_address, window.location.href).href.replace(/\/?$/, '/');
    const url = new URL('api/parties', board);
    url.searchParams.set('nom', name);
    try {
      const answer = await fetch(url, {method: 'POST', body: bytes,
                                       headers: {'Content-Type': 'application/octet-stream'}});
      const said = await answer.json().catch(() => ({}));
      if (answer.status === 201) {
        remember_sent(bytes);
        board_button.hidden = true;
        tell('Classée au rang ' + said.rang + ' du jour, en ' +
             String(said.temps).replace('.', ',') + ' s.');
      } else {
        tell('Partie non classée : ' + (said.erreur || 'réponse ' + answer.status) + '.');
      }
    } catch (e) {
      console.warn('classement injoignable : ' + e.message);
      tell('Le classement ne répond pas (' + board_address + ').');
    }
  });
  for (const button of best_run_buttons) {
    button.addEventListener('click', () => {
      button.blur();  // Space and Enter belong to the game
      const name = button.dataset.replay;
      const bytes = window.Module.FS.readFile(PROGRAM_DIR + '/' + name);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });
  }

  // Registered once the game shows its first picture, so that the worker's downloads do not
  // slow the game's own; only over HTTP(S), where browsers have service workers.
  function keep_for_offline() {
    if (!OFFLINE_WORKER || !navigator.serviceWorker ||
        !/^https?:$/.test(window.location.protocol)) {
      return;
    }
    navigator.serviceWorker.register(OFFLINE_WORKER)
        .catch((e) => console.warn('pas de jeu hors ligne : ' + e.message));
  }

  // The game has ended: the notice says how and what comes next, said once whatever else
  // reports the same end. Enter (or Space, a tap or a click on the picture) does
  // `actions.again`, Escape `actions.leave`.
  let ended = false;
  function game_over(text, actions) {
    if (ended) return;
    ended = true;
    tell(text);
    const act = (code) => {
      if (START_CODES.includes(code)) {
        actions.again();
      } else if (code === 'Escape' && actions.leave) {
        actions.leave();
      }
    };
    window.addEventListener('keydown', (event) => {
      if (!event.repeat) act(event.code);
    });
    frame.addEventListener('click', (event) => {
      if (!touch.contains(event.target)) act('Enter');  // a touch control's own taps are keys
    });
  }
  const START_CODES = ['Enter', 'NumpadEnter', 'Space'];
  // What starts again, by the controls at hand: keys and a mouse, or touch.
  const to_go_on = (what) => (touch.hidden ? 'Entrée ou un clic sur l\'image pour ' + what
                                           : 'Touchez l\'image pour ' + what);
  const to_leave = () => (touch.hidden ? 'Échap' : '« Pause »');
  const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);
  const reload = () => window.location.reload();
  // The page's address without its replay: the game's title.
  function to_title() {
    const address = new URL(window.location.href);
    address.searchParams.delete('replay');
    window.location.href = address.href;
  }
  // The same page without its run to race.
  function without_ghost() {
    const address = new URL(window.location.href);
    address.searchParams.delete('fantome');
    window.location.href = address.href;
  }
  // The same replay from its start; a dropped one is kept again across the reload.
  function watch_again(replay) {
    if (replay.dropped) {
      try {
        window.sessionStorage.setItem(DROPPED_KEY, to_base64(replay.bytes));
      } catch (e) {
        tell('Le navigateur refuse de garder la relecture le temps de recharger la page.', true);
        return;
      }
    }
    reload();
  }

  // Until the game's first picture: the game is fetched, compiled, and draws its first
  // pictures unseen while the browser optimises them.
  function say_loading() {
    const context = canvas.getContext('2d', {alpha: false});
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    context.fillStyle = '#786E87';
    context.font = '10px sans-serif';
    context.textAlign = 'center';
    context.fillText('Chargement…', WIDTH / 2, HEIGHT / 2 + 3);
  }

  async function start() {
    say_loading();
    take_dropped_replays();
    const replay = await replay_to_watch();
    // A replay being watched races nothing.
    const ghost = replay ? null : await ghost_to_race();
    start_game(replay, ghost);
  }

  function start_game(replay, ghost) {
    let last_error = '';
    window.Module = {
      arguments: game_arguments(replay, ghost),
      soundWorklet: 'sound-worklet.js',  // what plays the sound off this thread
      soundModule: 'pyrelle-son.wasm',  // the synthesizer it renders with
      onFirstFrame: keep_for_offline,
      preRun: [() => {
        prepare_kept_files(window.Module.FS);
        if (replay) window.Module.FS.writeFile(REPLAY_FILE, replay.bytes);
        if (ghost) window.Module.FS.writeFile(GHOST_FILE, ghost.bytes);
      }],
      // The game's loop ended: Escape on the title, or a replay that ran out or was ended.
      onQuit: () => {
        if (!replay) {
          game_over('Partie quittée. ' + to_go_on('rejouer') + '.', {again: reload});
          return;
        }
        // A replay that ends elsewhere than it was recorded said so last.
        const mismatch = last_error.startsWith('la relecture ne finit pas');
        game_over((mismatch ? capitalised(last_error) : 'Relecture terminée') + '. ' +
                  to_go_on('la revoir') + ', ' + to_leave() + ' pour revenir au titre.',
                  {again: () => watch_again(replay), leave: to_title});
      },
      instantiateWasm: (imports, done) => {
        instantiate(imports).then((made) => done(made.instance, made.module), () => {});
        return {};  // the exports come later, through done
      },
      // What stopped it is in the console; the page says it in French.
      onAbort: () => stopped_on_error(),
      // The game's own last line on standard error, said when it ends on a failure.
      printErr: (text) => {
        last_error = text;
        console.warn(text);
      },
      // Every other end comes through here, as the runtime stays alive (so that onExit never
      // runs): main() returning (a replay the game cannot read, a page without its canvas),
      // and any error thrown in the game.
      quit: (status, thrown) => {
        if (thrown && thrown.name !== 'ExitStatus') {
          stopped_on_error();
        } else if (status !== 0) {
          refused_to_start(status);
        }
        throw thrown;
      },
    };

    function stopped_on_error() {
      game_over('Pyrelle s\'est arrêté sur une erreur. ' + to_go_on('rejouer') + '.',
                {again: reload});
    }
    function refused_to_start(status) {
      const unreadable = 'relecture illisible (' + REPLAY_FILE + ') : ';
      if (replay && last_error.startsWith(unreadable)) {
        game_over('Relecture illisible (' + replay.name + ') : ' +
                  last_error.slice(unreadable.length) + '. ' + to_go_on('jouer une partie') +
                  '.', {again: to_title, leave: to_title});
        return;
      }
      const no_ghost = 'fantôme illisible (' + GHOST_FILE + ') : ';
      if (ghost && last_error.startsWith(no_ghost)) {
        game_over('Fantôme illisible (' + ghost.name + ') : ' +
                  last_error.slice(no_ghost.length) + '. ' + to_go_on('jouer sans lui') + '.',
                  {again: without_ghost, leave: without_ghost});
        return;
      }
      game_over(last_error ? capitalised(last_error) + '.'
                           : 'Pyrelle s\'est arrêté (' + status + ').', {again: reload});
    }

    const script = document.createElement('script');
    script.src = BUILD.script;
    script.onerror = () => tell('Le programme du jeu (' + BUILD.script + ') n\'a pas pu être ' +
                                'chargé. Rechargez la page ; si rien ne change, le site est ' +
                                'incomplet.');
    document.body.appendChild(script);
    // The keyboard to the game at once, unless in a host's frame: there the host keeps it
    // until the game is clicked.
    if (window.self === window.top) canvas.focus();
  }

  start();
})();
