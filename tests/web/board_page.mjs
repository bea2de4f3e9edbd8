// « Envoyer au classement » in headless Chromium: the page, served from one origin, sends the
// day's best run it keeps to a board on another origin (which allows the page's origin), and
// says the rank the board gave; the board's page then links to the game racing that run, which
// the game fetches from the board. Run by tests/board/board_page_test.sh, which starts the
// board (its links to the page's origin, its own address given).
// Usage: node board_page.mjs SITE_DIR BOARD_URL PAGE_PORT DAY_RUN.rpl
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize} from 'node:path';

import {check, failures, launch, open_page, wait_for} from './browser.mjs';

const [site, board, page_port, day_run] = process.argv.slice(2);
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.css': 'text/css', '.json': 'application/json'};
// The site, and the same under /hote/ with a host's config file naming the board.
const server = createServer((req, res) => {
  let path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (path === '/hote/pyrelle-config.json') {
    res.writeHead(200, {'Content-Type': 'application/json'});
    res.end(JSON.stringify({tableau: board}));
    return;
  }
  if (path.startsWith('/hote/')) path = path.slice(5);
  try {
    const bytes = readFileSync(join(site, path.endsWith('/') ? path + 'index.html' : path));
    res.writeHead(200, {'Content-Type': TYPES[extname(path) || '.html'] || 'application/octet-stream'});
    res.end(bytes);
  } catch (e) {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((done) => server.listen(Number(page_port), '127.0.0.1', done));

const {browser, close} = await launch();
const problems = [];
// The day's best run kept by an earlier day's victory, as the page keeps it (base64).
const keep = `window.localStorage.setItem('pyrelle-jour.rpl', '${
    readFileSync(day_run).toString('base64')}');`;
// The same, as if nothing had been sent from this browser yet.
const keep_unsent = `${keep} window.localStorage.removeItem('pyrelle.envoyee');`;
const page = await open_page(browser, problems, keep);
let asked = null;
page.on('dialog', async (dialog) => {
  asked = dialog.message();
  await dialog.accept('Zoé');
});
await page.goto(`http://127.0.0.1:${page_port}/?tableau=${encodeURIComponent(board)}`);
await wait_for(page, () => !document.getElementById('envoyer').hidden,
               'le bouton « Envoyer au classement » paraît');
await page.click('#envoyer');
await wait_for(page, () => /Classée au rang/.test(document.getElementById('avis').textContent),
               'la page dit le rang');
const said = await page.$eval('#avis', (n) => n.textContent);
check(said === 'Classée au rang 1 du jour, en 509,29 s.', `avis : ${said}`);
check(asked !== null && asked.startsWith('Votre nom'), `le nom est demandé (${asked})`);
// The run the board took is not offered again, now or after a reload.
check(await page.$eval('#envoyer', (b) => b.hidden), 'le bouton part une fois la partie classée');
await page.reload();
await page.waitForFunction(() => window.Module && window.Module.FS, {timeout: 30000});
await new Promise((done) => setTimeout(done, 500));
check(await page.$eval('#envoyer', (b) => b.hidden), 'une partie classée n\'est plus proposée');
const day = await (await fetch(`${board}/api/jours/20261211`)).json();
check(day.parties.length === 1 && day.parties[0].nom === 'Zoé', 'la partie est au classement');

// The board's page: « Défier » on that line opens the game on the page's origin, which fetches
// the run from the board and races it in the day's cave.
const listed = await open_page(browser, problems);
await listed.goto(`${board}/`);
const race = await listed.$$eval('a', (links) =>
  links.filter((a) => a.textContent === 'Défier').map((a) => a.href));
check(race.length === 1 && race[0].startsWith(`http://127.0.0.1:${page_port}/?daily&fantome=`),
      `un lien « Défier » vers le jeu (${race})`);
if (race.length === 1) {
  await listed.goto(race[0]);
  await wait_for(listed, () => window.Module && Module.firstFrame, 'le jeu de la course paraît');
  const [given, bytes] = await listed.evaluate(() => [
    Module.arguments, btoa(String.fromCharCode(...Module.FS.readFile('/pyrelle/fantome.rpl')))]);
  check(JSON.stringify(given) === JSON.stringify(['--daily', '--ghost-replay', '/pyrelle/fantome.rpl']),
        `la course : arguments du jeu ${JSON.stringify(given)}`);
  check(bytes === readFileSync(day_run).toString('base64'),
        'le jeu a reçu du classement la partie à défier');
}

// A host's config file names the board: the button is there too.
const hosted = await open_page(browser, problems, keep_unsent);
await hosted.goto(`http://127.0.0.1:${page_port}/hote/`);
await wait_for(hosted, () => !document.getElementById('envoyer').hidden,
               'le fichier de configuration de l\'hôte donne le classement');

// Without a board's address, no button.
const plain = await open_page(browser, problems, keep_unsent);
await plain.goto(`http://127.0.0.1:${page_port}/`);
await plain.waitForFunction(() => window.Module && window.Module.FS, {timeout: 30000});
await new Promise((done) => setTimeout(done, 500));
check(await plain.$eval('#envoyer', (b) => b.hidden), 'pas de bouton sans classement');

// The config file is optional: its 404 (and the console's line for it) is no fault.
const real = problems.filter((p) => !/pyrelle-config\.json|Failed to load resource: the server responded with a status of 404/.test(p));
check(real.length === 0, `aucune erreur (${real.join(' ; ')})`);
await close();
server.close();
process.exit(failures === 0 ? 0 : 1);
