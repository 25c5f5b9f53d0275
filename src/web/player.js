// The page's player: loads the program and its files once, runs a Session (one WebAssembly
// instance, one program run from power-on) paced by the sound, draws the frame whose time
// the listener is hearing, and takes keys, pause, fullscreen and the part list.
//
// The clock. The machine runs ahead of the sound being heard by kLeadPs of virtual time;
// the worklet reports the virtual time of the sample it plays, and the picture shown is the
// newest frame that was complete by then, so picture and sound stay together however far
// ahead the machine is. When the page falls behind, frames are skipped (the machine does
// not draw frames that would be replaced before they could be seen), never sound. Without a
// sound device the clock is the page's own (performance.now()).
import { MapKey } from './keys.js';

export const kClockS = 12 * 3600;  // the DOS time of day at power-on, as the headless runs
const kStoreFile = 'pictures.store';
const kModuleFiles = ['quirn01.dat', 'quirn02.dat', 'quirn03.dat', 'quirn04.dat', 'quirn05.dat'];
const kPsPerMs = 1e9;
const kLeadPs = 120 * kPsPerMs;
const kMaxExtrapolatePs = 60 * kPsPerMs;
const kMaxStepMs = 40;  // a step that catches up longer than this gives the page a turn

async function FetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The compiled program and the demo's files, fetched once for every session of the page.
export async function LoadAssets(base = './') {
  const [wasm, store, ...modules] = await Promise.all([
    FetchBytes(base + 'quirn.wasm'), FetchBytes(base + kStoreFile),
    ...kModuleFiles.map((name) => FetchBytes(base + name))]);
  return { module: await WebAssembly.compile(wasm), store, modules };
}

// One run of the program in its own instance. A seek starts a new one: the machine always
// runs from power-on, so the state at a part is the one a whole run reaches.
export class Session {
  static async Start(assets, fromPart) {
    const m = await QuirnModule({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(assets.module, imports).then((instance) => done(instance));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    });
    m.FS.mkdir('/quirn');
    // The picture store is the tail of the program's own file, which the demo opens by name.
    m.FS.writeFile('/quirn/QUIRN.EXE', assets.store);
    kModuleFiles.forEach((name, i) => m.FS.writeFile('/quirn/' + name, assets.modules[i]));
    const session = new Session(m, fromPart);
    m._WebRun(fromPart, kClockS);  // runs to its first suspension
    session.check();
    return session;
  }

  constructor(m, fromPart) {
    this.m = m;
    this.fromPart = fromPart;
    this.finished = false;
    this.parts = [];
    for (let order = 1; order <= m._WebPartCount(); ++order) {
      this.parts.push({ order, name: m.UTF8ToString(m._WebPartName(order)) });
    }
  }

  check() { this.finished = this.m._WebFinished() !== 0; }
  get open() { return this.m._WebOpen() !== 0; }
  get boundaryPs() { return this.m._WebBoundaryPs(); }
  get startPs() { return this.m._WebStartPs(); }
  get currentPart() { return this.m._WebCurrentPart(); }

  resume() {
    const resume = this.m.quirnResume;
    if (this.finished || !resume) return;
    this.m.quirnResume = null;
    resume();
    this.check();
  }

  // Runs the parts before the seek point, a slice at a time, until watching starts.
  async Seek(onProgress) {
    while (!this.open && !this.finished) {
      const until = performance.now() + 30;
      while (!this.open && !this.finished && performance.now() < until) this.resume();
      if (onProgress) onProgress(this.boundaryPs);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }

  // Runs to the first frame boundary at or after targetPs (or until maxMs of host time
  // have gone); frames that are replaced before renderFromPs are not drawn.
  StepTo(targetPs, renderFromPs, maxMs = Infinity) {
    const until = performance.now() + maxMs;
    this.m._WebSetTarget(targetPs, renderFromPs);
    while (!this.finished && this.boundaryPs < targetPs) {
      if (performance.now() > until) {
        // Stop at the next boundary instead.
        this.m._WebSetTarget(0, renderFromPs);
        this.resume();
        break;
      }
      this.resume();
    }
  }

  // The queued frames' times; their pixels stay in the instance until FrameView.
  FrameTimes() {
    const m = this.m, times = [];
    for (let i = 0, n = m._WebFrameCount(); i < n; ++i) {
      times.push({ endPs: m._WebFrameEndPs(i), number: m._WebFrameNumber(i) });
    }
    return times;
  }

  // Frame i of the queue: its size and a view of its RGBA bytes (valid until the next call
  // into the instance).
  FrameView(i) {
    const m = this.m;
    const width = m._WebFrameWidth(i), height = m._WebFrameHeight(i);
    const rgba = new Uint8ClampedArray(m.HEAPU8.buffer, m._WebFramePixels(i), width * height * 4);
    return { width, height, endPs: m._WebFrameEndPs(i), number: m._WebFrameNumber(i), rgba };
  }

  DropFrames(count) { this.m._WebFrameDrop(count); }

  TakeFrames() {
    const frames = [];
    for (let i = 0, n = this.m._WebFrameCount(); i < n; ++i) {
      const view = this.FrameView(i);
      frames.push({ ...view, rgba: view.rgba.slice() });
    }
    this.DropFrames(frames.length);
    return frames;
  }

  TakeAudio() {
    const m = this.m, blocks = [];
    while (m._WebAudioSegments() > 0) {
      const frames = m._WebAudioFrames();
      const data = new Int16Array(m.HEAP16.buffer, m._WebAudioSamples(), frames * 2).slice();
      blocks.push({ rate: m._WebAudioRate(), startPs: m._WebAudioStartPs(), data });
      m._WebAudioPop();
    }
    return blocks;
  }

  PushKey(ascii, scan) { this.m._WebPushKey(ascii, scan); }
  DropKeys() { this.m._WebDropKeys(); }
}

// The sound: the worklet and the card's analogue output stage (an 8 kHz fourth-order
// Butterworth low-pass, as two biquads), at whatever rate the context runs.
class Sound {
  static async Open(base) {
    const context = new AudioContext({ latencyHint: 'playback' });
    await context.audioWorklet.addModule(base + 'audio-worklet.js');
    const node = new AudioWorkletNode(context, 'quirn-audio',
                                      { numberOfInputs: 0, outputChannelCount: [2] });
    let last = node;
    for (const q of [0.5412, 1.3066]) {
      const filter = new BiquadFilterNode(context, { type: 'lowpass', frequency: 8000, Q: q });
      last.connect(filter);
      last = filter;
    }
    last.connect(context.destination);
    return new Sound(context, node);
  }

  constructor(context, node) {
    this.context = context;
    this.node = node;
    this.report = null;
    this.reportAt = 0;
    this.onReport = null;
    node.port.onmessage = (event) => {
      this.report = event.data;
      this.reportAt = performance.now();
      if (this.onReport) this.onReport();
    };
  }

  Post(block) { this.node.port.postMessage({ type: 'samples', ...block }, [block.data.buffer]); }
  Send(type) { this.node.port.postMessage({ type }); }
  // Virtual time of the sample the worklet renders now, or null before the first report.
  RenderedPs(running) {
    const r = this.report;
    if (!r || r.heardPs < 0) return null;
    const ahead = running ? Math.min((performance.now() - this.reportAt) * kPsPerMs,
                                     kMaxExtrapolatePs) : 0;
    return r.heardPs + ahead;
  }
  // Virtual time of the sample leaving the speaker now: the rendered one less the output's
  // latency.
  HeardPs(running) {
    const rendered = this.RenderedPs(running);
    if (rendered === null) return null;
    const latencyS = (this.context.outputLatency || 0) + (this.context.baseLatency || 0);
    return rendered - latencyS * 1e12;
  }
}

export class Player {
  constructor(view, base = './') {
    this.view = view;  // { canvas, status, onParts(parts), onState(state) }
    this.base = base;
    // Opaque and desynchronised: no blending and less compositing work per frame.
    this.context2d = view.canvas.getContext('2d', { alpha: false, desynchronized: true });
    this.image = null;
    this.assets = null;
    this.session = null;
    this.sound = null;
    this.shownNumber = -1;
    this.paused = false;
    this.seeking = false;
    this.wallStart = 0;  // without sound: performance.now() at the start of watching
    this.pausedAtPs = 0;
    this.generation = 0;
    this.firstFrameMs = null;
    this.stats = { steps: 0, stepMs: 0, framesDrawn: 0 };
  }

  async Load() {
    this.assets = await LoadAssets(this.base);
  }

  // Needs a user gesture (for the sound).
  async Start(fromPart = 0) {
    if (!this.sound) {
      try {
        this.sound = await Sound.Open(this.base);
        this.sound.onReport = () => this.Pump();
      } catch (error) {
        console.warn('no sound:', error);
        this.sound = null;
      }
    }
    if (this.sound) {
      // A browser that keeps the context suspended (no gesture it accepts) gets the show
      // without sound, paced by the page's clock, rather than a machine that never runs.
      await Promise.race([this.sound.context.resume(),
                          new Promise((resolve) => setTimeout(resolve, 1000))]);
      if (this.sound.context.state !== 'running') {
        console.warn('no sound: the audio context did not start');
        this.sound.context.close();
        this.sound = null;
      }
    }
    if (!this.pumpTimer) {
      // With sound, the worklet's reports drive the machine (they go on in a background
      // tab, where timers are throttled); without, a timer does.
      this.pumpTimer = setInterval(() => { if (!this.sound) this.Pump(); }, 15);
      const draw = () => { this.Draw(); requestAnimationFrame(draw); };
      requestAnimationFrame(draw);
      document.addEventListener('keydown', (event) => this.OnKey(event));
    }
    await this.SeekTo(fromPart);
  }

  async SeekTo(fromPart) {
    const generation = ++this.generation;
    this.seeking = true;
    this.shownNumber = -1;
    if (this.sound) {
      this.sound.Send('pause');
      this.sound.Send('flush');
      this.sound.report = null;
    }
    this.State();
    const session = await Session.Start(this.assets, fromPart);
    if (generation !== this.generation) return;
    this.session = session;
    this.view.onParts(session.parts);
    await session.Seek((ps) => this.Status(`seeking … ${(ps / 1e12).toFixed(1)} s`));
    if (generation !== this.generation) return;
    this.seeking = false;
    this.paused = false;
    this.wallStart = performance.now();
    this.Pump();
    if (this.sound) this.sound.Send('play');
    this.State();
  }

  // The virtual time the listener is at.
  NowPs() {
    const s = this.session;
    if (!s) return 0;
    if (this.paused) return this.pausedAtPs;
    if (this.sound) {
      const heard = this.sound.HeardPs(true);
      return heard === null ? s.startPs : Math.max(heard, s.startPs);
    }
    return s.startPs + (performance.now() - this.wallStart) * kPsPerMs;
  }

  Pump() {
    const s = this.session;
    if (!s || this.seeking || this.paused || s.finished) return;
    const nowPs = this.NowPs();
    // The lead counts from the sound being rendered, which runs ahead of the sound heard by
    // the output's latency; frames are drawn from what is heard on.
    const rendered = this.sound && this.sound.RenderedPs(true);
    const targetPs = Math.max(nowPs, rendered || 0) + kLeadPs;
    if (s.boundaryPs >= targetPs) return;
    const t0 = performance.now();
    s.StepTo(targetPs, nowPs, kMaxStepMs);
    this.stats.stepMs += performance.now() - t0;
    ++this.stats.steps;
    for (const block of s.TakeAudio()) if (this.sound) this.sound.Post(block);
  }

  Draw() {
    const s = this.session;
    if (!s || this.seeking) return;
    const nowPs = this.NowPs();
    // The newest frame complete by now; older ones go. Only that one is copied out.
    const times = s.FrameTimes();
    let pick = -1;
    for (let i = 0; i < times.length; ++i) if (times[i].endPs <= nowPs) pick = i;
    if (pick < 0 && this.shownNumber < 0 && times.length > 0) pick = 0;
    if (pick >= 0) {
      if (times[pick].number !== this.shownNumber) this.Show(s.FrameView(pick));
      s.DropFrames(pick + 1);
    }
    const part = s.parts[s.currentPart - 1];
    const seconds = nowPs / 1e12;
    const clock = `${Math.floor(seconds / 60)}:${(seconds % 60).toFixed(1).padStart(4, '0')}`;
    this.Status(`${part ? `${part.order}/${s.parts.length} ${part.name}` : 'starting'} · ${clock}` +
                (this.paused ? ' · paused' : '') + (s.finished ? ' · the end' : ''));
  }

  Show(frame) {
    const canvas = this.view.canvas;
    if (canvas.width !== frame.width || canvas.height !== frame.height) {
      canvas.width = frame.width;
      canvas.height = frame.height;
    }
    if (!this.image || this.image.width !== frame.width || this.image.height !== frame.height) {
      this.image = new ImageData(frame.width, frame.height);
    }
    this.image.data.set(frame.rgba);
    this.context2d.putImageData(this.image, 0, 0);
    this.shownNumber = frame.number;
    ++this.stats.framesDrawn;
    if (this.firstFrameMs === null) this.firstFrameMs = performance.now();
  }

  SetPaused(paused) {
    if (!this.session || this.seeking || paused === this.paused) return;
    if (paused) {
      this.pausedAtPs = this.NowPs();
      this.session.DropKeys();
    } else if (!this.sound) {
      this.wallStart = performance.now() - (this.pausedAtPs - this.session.startPs) / kPsPerMs;
    }
    this.paused = paused;
    if (this.sound) this.sound.Send(paused ? 'pause' : 'play');
    this.State();
  }

  OnKey(event) {
    if (event.target && ['INPUT', 'SELECT', 'BUTTON', 'TEXTAREA'].includes(event.target.tagName)) return;
    if (event.code === 'Pause') {
      this.SetPaused(!this.paused);
      event.preventDefault();
      return;
    }
    // F11 stays the browser's fullscreen key.
    if (event.code === 'F11') return;
    const key = MapKey(event);
    if (!key || !this.session || this.paused || this.seeking) return;
    this.session.PushKey(key.ascii, key.scan);
    event.preventDefault();
  }

  Status(text) { if (this.view.status.textContent !== text) this.view.status.textContent = text; }
  State() { if (this.view.onState) this.view.onState({ paused: this.paused, seeking: this.seeking }); }
}

function Base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// An unpaced run for the tests: the frames on screen at the given virtual times (the newest
// complete at or before each, as `quirn --frames DIR --at T` picks them) as RGB, and the
// card's output from the start of watching up to audioUntilPs.
export async function TestRun(assets, { fromPart = 0, timesPs = [], audioUntilPs = 0 }) {
  const session = await Session.Start(assets, fromPart);
  await session.Seek();
  const result = { startPs: session.startPs, frames: [], audio: [] };
  const audio = [];
  const take = () => { for (const block of session.TakeAudio()) audio.push(block); };
  const describe = (frame) => {
    const rgb = new Uint8Array(frame.width * frame.height * 3);
    for (let i = 0, j = 0; i < frame.rgba.length; i += 4, j += 3) {
      rgb[j] = frame.rgba[i];
      rgb[j + 1] = frame.rgba[i + 1];
      rgb[j + 2] = frame.rgba[i + 2];
    }
    return { width: frame.width, height: frame.height, endPs: frame.endPs, number: frame.number,
             rgb: Base64(rgb) };
  };
  // The first frame watched: the one the machine completes first after the seek point.
  session.StepTo(session.startPs + 1, session.startPs);
  take();
  const first = session.TakeFrames();
  result.firstFrame = first.length ? describe(first[0]) : null;
  for (const atPs of [...timesPs].sort((a, b) => a - b)) {
    session.StepTo(atPs, atPs);
    take();
    let pick = null;
    for (const frame of session.TakeFrames()) if (frame.endPs <= atPs) pick = frame;
    result.frames.push(pick ? { atPs, ...describe(pick) } : { atPs, missing: true });
  }
  session.StepTo(audioUntilPs, audioUntilPs);
  take();
  for (const block of audio) {
    const last = result.audio[result.audio.length - 1];
    if (last && last.rate === block.rate) {
      last.parts.push(block.data);
    } else {
      result.audio.push({ rate: block.rate, startPs: block.startPs, parts: [block.data] });
    }
  }
  for (const segment of result.audio) {
    const total = segment.parts.reduce((n, part) => n + part.length, 0);
    const joined = new Int16Array(total);
    let at = 0;
    for (const part of segment.parts) { joined.set(part, at); at += part.length; }
    delete segment.parts;
    segment.frames = total / 2;
    segment.samples = Base64(new Uint8Array(joined.buffer));
  }
  return result;
}
