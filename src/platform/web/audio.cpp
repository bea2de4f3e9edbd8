// The browser sound output (the desktop one is platform/alsa/audio.cpp): Web Audio.
// Browsers refuse sound before the player has pressed a key or clicked, so the audio context
// is made at the first such gesture. The synthesizer itself runs in an AudioWorklet on the
// audio thread (web/sound-worklet.js, with pyrelle-son.wasm: the same code as here), and this
// thread sends it what the game asked each frame; where there is no AudioWorklet, this thread
// renders for a ScriptProcessorNode.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/sound/synth_requests.hpp"
#include "platform/audio.hpp"
#include "platform/web/sound_requests.hpp"

namespace pyrelle {
namespace {

// What the page's audio callback renders from. The callback is plain JavaScript calling an
// exported C function, which can carry no pointer of ours: this is the one it reaches.
struct WebSound {
    std::shared_ptr<SharedSynth> shared;
    std::vector<float> scratch;
};
WebSound* g_sound = nullptr;

// clang-format off
EM_JS(bool, web_audio_exists, (), {
    return typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined';
});
// clang-format on

// As the page loads, the synthesizer's module (Module.soundModule) is fetched and compiled, so
// that it is ready at the first gesture. At the first key press, click or touch: the context,
// then what plays the sound (the same mono sample on every channel), and a console line if the
// browser says no. With an AudioWorklet (Module.soundWorklet names its file) the worklet
// instantiates the module and renders on the audio thread from the requests this thread posts
// (send_sound_requests); where the browser has no AudioWorklet, or a file cannot be loaded, a
// ScriptProcessorNode asks this thread for each buffer instead. The worklet says what it played
// about every 11 ms: Module.audioFrames counts the samples, Module.audioSilent the render quanta
// of exact silence once the sound has started (the drone never stops: while the sound is on,
// each is a drop-out),
// Module.audioLoudest the loudest sample since the page last set it to 0; Module.onLoudSound,
// where the page sets it, hears the audio clock's time of each sound that rose over the drone.
// clang-format off
EM_JS(void, start_on_first_gesture, (), {
    const gestures = [ 'keydown', 'mousedown', 'pointerdown', 'touchstart' ];
    const compile = async (address) => {
        const response = await fetch(address);
        if (!response.ok) throw new Error(address + ' : ' + response.status);
        // A server that does not say application/wasm gets the slower path, not silence.
        return WebAssembly.compileStreaming(response.clone())
            .catch(async () => WebAssembly.compile(await response.arrayBuffer()));
    };
    const module_ready = Module.soundWorklet && Module.soundModule &&
        typeof AudioWorkletNode !== 'undefined' ? compile(Module.soundModule) : null;
    if (module_ready) module_ready.catch((e) => console.warn('synthétiseur : ' + e.message));
    const connect = (context, node) => {
        node.connect(context.destination);
        Module.audioNode = node;
    };
    const start_processor = (context) => {
        const node = context.createScriptProcessor(2048, 0, 2);
        node.onaudioprocess = (event) => {
            const out = event.outputBuffer;
            const at = Module._pyrelle_audio_fill(out.length) >> 2;
            for (let c = 0; c < out.numberOfChannels; ++c) {
                const channel = out.getChannelData(c);
                if (at) channel.set(HEAPF32.subarray(at, at + out.length));
                else channel.fill(0);
            }
            Module.audioFrames += out.length;
        };
        connect(context, node);
    };
    const start_worklet = async (context) => {
        const [module] = await Promise.all([module_ready, context.audioWorklet.addModule(Module.soundWorklet)]);
        const node = new AudioWorkletNode(context, 'pyrelle-son', {
            numberOfInputs : 0,
            outputChannelCount : [2],
            processorOptions : {module : module},
        });
        node.port.onmessage = (event) => {
            Module.audioFrames = event.data.played;
            Module.audioSilent = event.data.silent;
            Module.audioLoudest = Math.max(Module.audioLoudest, event.data.peak);
            if (event.data.loud_frame >= 0 && Module.onLoudSound) {
                Module.onLoudSound(event.data.loud_frame / context.sampleRate);
            }
        };
        Module.audioPost = (requests) => node.port.postMessage(requests, [requests.buffer]);
        // From here on the game's requests go to the worklet, starting with the gains and
        // the drone as they are now.
        Module._pyrelle_audio_forward();
        connect(context, node);
    };
    const start = () => {
        gestures.forEach((g) => window.removeEventListener(g, start, true));
        try {
            const Context = window.AudioContext || window.webkitAudioContext;
            const context = new Context();
            Module._pyrelle_audio_started(context.sampleRate);
            Module.audioFrames = 0;
            Module.audioSilent = 0;
            Module.audioLoudest = 0;
            context.resume();
            Module.audioContext = context;
            if (!module_ready || !context.audioWorklet) {
                start_processor(context);
                return;
            }
            start_worklet(context).catch((e) => {
                console.warn('son sans AudioWorklet : ' + e.message);
                start_processor(context);
            });
        } catch (e) {
            console.warn('son désactivé : ' + e.message);
        }
    };
    gestures.forEach((g) => window.addEventListener(g, start, true));
});
// clang-format on

// Posts `count` request floats (a copy: the message owns its buffer) to the worklet.
// clang-format off
EM_JS(void, post_requests, (const float* requests, int count), {
    if (!Module.audioPost) return;
    const at = requests >> 2;
    Module.audioPost(HEAPF32.slice(at, at + count));
});
// clang-format on

// clang-format off
EM_JS(void, stop_web_audio, (), {
    if (Module.audioNode) Module.audioNode.disconnect();
    if (Module.audioContext) Module.audioContext.close();
});
// clang-format on

// Keeps the sound going; stopping it closes the context.
class WebStream final : public AudioStream {
  public:
    explicit WebStream(std::unique_ptr<WebSound> sound) : sound_(std::move(sound)) {
        g_sound = sound_.get();
    }
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;
    ~WebStream() override {
        stop_web_audio();
        g_sound = nullptr;
    }

  private:
    std::unique_ptr<WebSound> sound_;
};

}  // namespace

extern "C" {

// The context is running at `rate`. Notes queued while nothing could be heard are dropped:
// they would all sound at once.
EMSCRIPTEN_KEEPALIVE void pyrelle_audio_started(double rate) {
    if (!g_sound) return;
    std::lock_guard lock(g_sound->shared->mutex);
    g_sound->shared->state.set_sample_rate(static_cast<float>(rate));
    g_sound->shared->state.voices.clear();
}

// The worklet plays from now on: the game's requests are kept for it, starting with what sets
// the sound as it is (the gains and the drone; notes asked before were dropped at the start).
EMSCRIPTEN_KEEPALIVE void pyrelle_audio_forward() {
    if (!g_sound) return;
    SharedSynth& shared = *g_sound->shared;
    std::lock_guard lock(shared.mutex);
    shared.forward = true;
    shared.outbox.clear();
    write_gain_request(shared.outbox, shared.state.master_gain);
    write_drone_request(shared.outbox, shared.state.drone_target, shared.state.drone_gain);
}

// Renders `frames` mono samples; where they are in the module's memory.
EMSCRIPTEN_KEEPALIVE float* pyrelle_audio_fill(int frames) {
    if (!g_sound || frames <= 0) return nullptr;
    std::vector<float>& scratch = g_sound->scratch;
    if (scratch.size() < static_cast<std::size_t>(frames)) scratch.resize(frames);
    render_shared(*g_sound->shared, scratch.data(), static_cast<std::size_t>(frames));
    return scratch.data();
}

}  // extern "C"

void send_sound_requests() {
    if (!g_sound) return;
    SharedSynth& shared = *g_sound->shared;
    std::lock_guard lock(shared.mutex);
    if (!shared.forward || shared.outbox.empty()) return;
    post_requests(shared.outbox.data(), static_cast<int>(shared.outbox.size()));
    shared.outbox.clear();
}

Synth start_audio() {
    if (!web_audio_exists()) {
        std::fprintf(stderr, "son désactivé : Web Audio absent de ce navigateur\n");
        return Synth{};
    }
    auto sound = std::make_unique<WebSound>();
    sound->shared = std::make_shared<SharedSynth>();
    // The browser's rate is known once the context exists; the state follows it then.
    sound->shared->state = SynthState::create(48000.0f);
    Synth synth;
    synth.shared = sound->shared;
    synth.stream = std::make_unique<WebStream>(std::move(sound));
    start_on_first_gesture();
    return synth;
}

}  // namespace pyrelle
