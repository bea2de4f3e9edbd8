// Measures the page's key to sound time in headless Chromium: a light burst (Space) at the
// start of a run, from the key's event to the moment the worklet rendered its first loud
// sample, and to the moment that sample reaches the output (the audio clock mapped to the
// page's by getOutputTimestamp: the output's own latency, which the page cannot change, is
// the difference). Prints each press and the medians. A measurement, not a test: a shared
// machine varies.
// Usage: node tests/web/sound_latency.mjs SITE_DIR [PRESSES]
import {spawn} from 'node:child_process';
import {fileURLToPath} from 'node:url';

import {launch, open_page, pause} from './browser.mjs';

const [site, presses = '9'] = process.argv.slice(2);
if (!site) {
  console.error('usage : node tests/web/sound_latency.mjs DOSSIER_DU_SITE [APPUIS]');
  process.exit(2);
}
const serve = fileURLToPath(new URL('../../scripts/serve.mjs', import.meta.url));
const server = spawn(process.execPath, [serve, site, '0'], {stdio: ['ignore', 'pipe', 'inherit']});
const url = await new Promise((found) => server.stdout.once('data', (d) => found(
    String(d).match(/http:\S+/)[0])));
const {browser, close} = await launch();
try {
  const page = await open_page(browser, []);
  await page.goto(`${url.replace(/\/$/, '')}/?seed=42`, {waitUntil: 'load'});
  await page.waitForFunction(() => window.Module && Module.firstFrame, {timeout: 60000});
  await page.keyboard.press('Enter', {delay: 50});
  await page.waitForFunction(() => Module.audioNode && Module.audioFrames > 24000, {timeout: 30000});
  await page.evaluate(() => {
    window.keyAt = [];
    window.heardAt = [];
    addEventListener('keydown', (e) => { if (e.code === 'Space') keyAt.push(e.timeStamp); }, true);
    Module.onLoudSound = (seconds) => {
      const context = Module.audioContext;
      const now = context.getOutputTimestamp();
      const heard = now.performanceTime + (seconds - now.contextTime) * 1000;
      // What is rendered now is heard this much later.
      const pipeline = (context.currentTime - now.contextTime) * 1000;
      heardAt.push([heard - pipeline, heard]);
    };
  });
  const rendered = [], heard = [];
  for (let i = 0; i < Number(presses); ++i) {
    await page.keyboard.down('Space');
    await pause(60);
    await page.keyboard.up('Space');
    await pause(2500);  // the burst dies away, and the firefly can flash again
    // The first loud sound after the key (the game makes others: they come before it).
    const times = await page.evaluate(() => {
      const key = keyAt[keyAt.length - 1];
      const sound = heardAt.find(([, at]) => at >= key);
      return sound && [sound[0] - key, sound[1] - key];
    });
    if (!times) {
      console.log(`appui ${i + 1} : pas de son`);
      continue;
    }
    rendered.push(times[0]);
    heard.push(times[1]);
    console.log(`appui ${i + 1} : rendu ${times[0].toFixed(1)} ms, entendu ${times[1].toFixed(1)} ms`);
  }
  const median = (v) => v.sort((a, b) => a - b)[v.length >> 1];
  const latency = await page.evaluate(() => [Module.audioContext.baseLatency,
                                             Module.audioContext.outputLatency]);
  console.log(`touche → son rendu : médiane ${median(rendered).toFixed(1)} ms ; touche → son à ` +
              `la sortie : ${median(heard).toFixed(1)} ms, sur ${heard.length} appuis (latence ` +
              `de base ${(1000 * latency[0]).toFixed(1)} ms, de sortie ${(1000 * latency[1]).toFixed(1)} ms)`);
} finally {
  await close();
  server.kill();
}
