// The sound card's output at the context's rate. The page posts the card's stereo 16-bit
// blocks, each with its rate and the virtual time of its first sample; this processor keeps
// them in a ring, converts them to the context's rate (Catmull-Rom interpolation between the
// card's samples) and reports, every few render quanta, the virtual time of the sample it is
// playing: the page's clock follows that, so the machine never drifts from the sound.
// Running dry plays silence and holds the position (the page is behind); pause and the start
// after silence fade over 5 ms so that nothing clicks.
const kRingFrames = 1 << 18;  // about 8 s at the card's 30.9 kHz
const kReportQuanta = 8;  // about every 22 ms

class QuirnAudio extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = new Float32Array(kRingFrames);
    this.right = new Float32Array(kRingFrames);
    this.written = 0;  // card frames written since the last flush
    this.position = 0;  // read position in card frames (fractional), counted like written
    // Segments of one rate: first frame index, virtual time of that frame, rate.
    this.segments = [];
    this.paused = true;
    this.gain = 0;
    this.gainStep = 1 / (0.005 * sampleRate);
    this.quanta = 0;
    this.underruns = 0;
    this.dry = false;
    this.framesPlayed = 0;
    this.port.onmessage = (event) => this.onMessage(event.data);
  }

  onMessage(message) {
    switch (message.type) {
      case 'samples': this.append(message); break;
      case 'pause': this.paused = true; break;
      case 'play': this.paused = false; break;
      case 'flush':
        this.written = 0;
        this.position = 0;
        this.segments = [];
        this.gain = 0;
        break;
    }
  }

  append({ rate, startPs, data }) {
    const frames = data.length >> 1;
    const last = this.segments[this.segments.length - 1];
    if (!last || last.rate !== rate) {
      this.segments.push({ first: this.written, startPs, rate });
    }
    for (let i = 0; i < frames; ++i) {
      const slot = (this.written + i) & (kRingFrames - 1);
      this.left[slot] = data[2 * i] / 32768;
      this.right[slot] = data[2 * i + 1] / 32768;
    }
    this.written += frames;
  }

  // The segment the read position lies in (older ones are dropped).
  segment() {
    while (this.segments.length > 1 && this.position >= this.segments[1].first) this.segments.shift();
    return this.segments[0];
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const outL = out[0], outR = out.length > 1 ? out[1] : out[0];
    const left = this.left, right = this.right, m = kRingFrames - 1;
    let seg = this.segment();
    // Where the next segment (another rate) begins; the step changes there.
    let next = this.segments.length > 1 ? this.segments[1].first : Infinity;
    let step = seg ? seg.rate / sampleRate : 0;
    let position = this.position, gain = this.gain;
    for (let i = 0; i < outL.length; ++i) {
      if (position >= next) {
        this.position = position;
        seg = this.segment();
        next = this.segments.length > 1 ? this.segments[1].first : Infinity;
        step = seg.rate / sampleRate;
      }
      const index = Math.floor(position);
      const ready = seg !== undefined && index + 2 < this.written;
      const wanted = this.paused || !ready ? 0 : 1;
      if (!ready && !this.paused && this.framesPlayed > 0) {
        if (!this.dry) ++this.underruns;
        this.dry = true;
      } else {
        this.dry = false;
      }
      if (gain < wanted) gain = Math.min(wanted, gain + this.gainStep);
      else if (gain > wanted) gain = Math.max(wanted, gain - this.gainStep);
      if (gain > 0 && ready) {
        // Catmull-Rom between the card's samples index and index + 1.
        const t = position - index;
        const i0 = (index - 1) & m, i1 = index & m, i2 = (index + 1) & m, i3 = (index + 2) & m;
        let p0 = left[i0], p1 = left[i1], p2 = left[i2], p3 = left[i3];
        outL[i] = gain * (p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 +
                                                          t * (3 * (p1 - p2) + p3 - p0))));
        p0 = right[i0]; p1 = right[i1]; p2 = right[i2]; p3 = right[i3];
        outR[i] = gain * (p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 +
                                                          t * (3 * (p1 - p2) + p3 - p0))));
        position += step;
        ++this.framesPlayed;
      } else {
        outL[i] = 0;
        outR[i] = 0;
      }
    }
    this.position = position;
    this.gain = gain;
    if (++this.quanta % kReportQuanta === 0) {
      const seg = this.segment();
      const heardPs = seg ? seg.startPs + (this.position - seg.first) / seg.rate * 1e12 : -1;
      const bufferedS = seg ? (this.written - this.position) / seg.rate : 0;
      this.port.postMessage({ type: 'heard', heardPs, bufferedS, underruns: this.underruns,
                              framesPlayed: this.framesPlayed });
    }
    return true;
  }
}

registerProcessor('quirn-audio', QuirnAudio);
