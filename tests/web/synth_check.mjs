// The page's synthesizer against the desktop's: pyrelle-son.wasm, instantiated with no imports
// as the AudioWorklet does, renders tools/synth_script's requests quantum by quantum; every
// sample must be the desktop build's, bit for bit.
// Usage: node tests/web/synth_check.mjs SYNTH_WASM SCRIPT SAMPLES
import {readFileSync} from 'node:fs';

const [wasm, script_path, samples_path] = process.argv.slice(2);
const module = new WebAssembly.Module(readFileSync(wasm));
const imports = WebAssembly.Module.imports(module);
if (imports.length) {
  console.log(`ÉCHEC - le synthétiseur importe ${imports.map((i) => `${i.module}.${i.name}`)}`);
  process.exit(1);
}
const synth = new WebAssembly.Instance(module, {}).exports;
synth._initialize();
const handle = synth.pyrelle_synth_create(48000);
const heap = new Float32Array(synth.memory.buffer);
const script = readFileSync(script_path);
const want = new Uint8Array(readFileSync(samples_path));
const QUANTUM = 128;
const rendered = new Float32Array(want.length / 4);
let offset = 0;
const int32 = () => { const v = script.readInt32LE(offset); offset += 4; return v; };
const quanta = int32();
for (let q = 0; q < quanta; ++q) {
  const count = int32();
  const requests = new Float32Array(count);
  for (let i = 0; i < count; ++i) requests[i] = script.readFloatLE(offset + 4 * i);
  offset += 4 * count;
  heap.set(requests, synth.pyrelle_synth_requests(handle, count) >> 2);
  if (!synth.pyrelle_synth_apply(handle)) {
    console.log(`ÉCHEC - demande illisible au quantum ${q}`);
    process.exit(1);
  }
  const at = synth.pyrelle_synth_render(handle, QUANTUM) >> 2;
  rendered.set(heap.subarray(at, at + QUANTUM), q * QUANTUM);
}
const got = new Uint8Array(rendered.buffer);
const differ = got.findIndex((byte, i) => byte !== want[i]);
if (got.length !== want.length || differ >= 0) {
  console.log(`ÉCHEC - échantillon ${differ >> 2} différent du bureau (sur ${want.length / 4})`);
  process.exit(1);
}
const loud = rendered.reduce((n, v) => n + (Math.abs(v) > 0.01), 0);
console.log(`ok - ${rendered.length} échantillons du synthétiseur de la page identiques au bureau ` +
            `(${loud} audibles)`);
