// Turns the demo's reports into part, transition and module records, and those into JSON.
#include "host/record/timeline.h"

#include "host/files/json_writer.h"

namespace host {

namespace {

void WritePacing(JsonWriter& json, const Pacing& pacing) {
  json.BeginObject();
  json.Key("on_next_retrace");
  json.Int(pacing.on_next_retrace);
  json.Key("late");
  json.Int(pacing.late);
  json.Key("longest_gap");
  json.Int(pacing.longest_gap);
  // The retraces that all gaps span: over on_next_retrace + late gaps, so the show rate is
  // the retrace rate times gaps / retraces.
  json.Key("retraces");
  json.Int(pacing.gap_sum);
  json.EndObject();
}

}  // namespace

// The first show only sets the starting point. Shows at retraces 10, 11 and 13 give gaps 1 and 2:
// one on the next retrace, one late, longest gap 2, gap_sum 3.
void Pacing::AddShow(int64_t retrace) {
  if (last_retrace) {
    const int64_t gap = retrace - *last_retrace;
    // Two shows between the same boundaries have gap 0; they count as on the next retrace and add
    // nothing to gap_sum.
    if (gap <= 1) {
      ++on_next_retrace;
    } else {
      ++late;
    }
    if (gap > longest_gap) longest_gap = gap;
    gap_sum += gap;
  }
  last_retrace = retrace;
}

// This counter is the clock for pacing: gaps are measured in boundaries, not in time, so each
// retrace must be reported here before the shows that follow it.
void TimelineRecorder::OnFrameBoundary(int64_t /*time_ps*/) {
  ++frame_boundaries_;
}

void TimelineRecorder::OnDemoEvent(const pc::DemoEvent& event) {
  using Kind = pc::DemoEventKind;
  // Null between parts, which makes the part-bound events below do nothing there.
  PartRecord* part = in_part_ ? &parts_.back() : nullptr;
  switch (event.kind) {
    case Kind::kPartStart: {
      // Parts do not nest: a start without the previous part's end closes that part.
      if (part != nullptr && !part->end_ps) part->end_ps = event.time_ps;
      PartRecord next;
      next.index = event.index;
      next.name = std::string(event.name);
      next.start_ps = event.time_ps;
      parts_.push_back(std::move(next));
      in_part_ = true;
      in_frame_loop_ = false;
      // These are indices into the previous part's transitions and would point at the wrong
      // records in the new part.
      open_transitions_.clear();
      break;
    }
    case Kind::kPartEnd:
      if (part == nullptr) break;
      part->end_ps = event.time_ps;
      // Transitions still open when the part ends get the part's end time.
      for (size_t i : open_transitions_) part->transitions[i].end_ps = event.time_ps;
      open_transitions_.clear();
      in_part_ = false;
      in_frame_loop_ = false;
      break;
    case Kind::kTransitionStart:
      if (part == nullptr) break;
      part->transitions.push_back(
          TransitionRecord{std::string(event.name), event.time_ps, {}, 0, {}});
      // An index rather than a pointer, since later push_backs may move the records. The list
      // works as a stack.
      open_transitions_.push_back(part->transitions.size() - 1);
      break;
    case Kind::kTransitionEnd:
      if (part == nullptr || open_transitions_.empty()) break;
      // The event's name is not compared: the transition opened last is closed first. After starts
      // A and B, the first end closes B.
      part->transitions[open_transitions_.back()].end_ps = event.time_ps;
      open_transitions_.pop_back();
      break;
    case Kind::kModuleStart:
      // Modules are recorded outside parts as well. A value of 0 marks one that did not load, and
      // ToJson then leaves out its layout and channels.
      modules_.push_back(ModuleRecord{std::string(event.name), event.time_ps, event.value != 0,
                                      event.value, event.index});
      break;
    case Kind::kPageShown:
      if (part == nullptr) break;
      ++part->shows;
      // One show feeds several pacings: the part's, its frame loop's while inside one, and that of
      // each open transition. Each keeps its own last_retrace, so its first show opens no gap.
      part->pacing.AddShow(frame_boundaries_);
      if (in_frame_loop_ && part->frame_loop) part->frame_loop->AddShow(frame_boundaries_);
      for (size_t i : open_transitions_) {
        ++part->transitions[i].shows;
        part->transitions[i].pacing.AddShow(frame_boundaries_);
      }
      break;
    case Kind::kKeyRead:
      if (part != nullptr) ++part->keys_read;
      break;
    case Kind::kFrameLoopStart:
      if (part == nullptr) break;
      // Made once per part, so several loops in a part add up in one pacing.
      if (!part->frame_loop) part->frame_loop.emplace();
      part->frame_loop->last_retrace.reset();  // a second loop's first show has no gap
      in_frame_loop_ = true;
      break;
    case Kind::kFrameLoopEnd:
      // Only the adding stops; the pacing gathered so far stays with the part for ToJson.
      in_frame_loop_ = false;
      break;
  }
}

// Open parts are not closed here: their end stays unset and is written as null. Call this before
// ToJson, which writes both values.
void TimelineRecorder::Finish(int64_t end_ps, int exit_code) {
  end_ps_ = end_ps;
  exit_code_ = exit_code;
}

// Each Key is followed by exactly one value, so an absent value is written as null rather than
// skipped once its key is out.
std::string TimelineRecorder::ToJson() const {
  JsonWriter json;
  json.BeginObject();
  json.Key("machine");
  json.String(machine_name_);
  json.Key("parts");
  json.BeginArray();
  for (const PartRecord& part : parts_) {
    json.BeginObject();
    json.Key("index");
    json.Int(part.index);
    json.Key("name");
    json.String(part.name);
    json.Key("start");
    json.Seconds(part.start_ps);
    json.Key("end");
    if (part.end_ps) {
      json.Seconds(*part.end_ps);
    } else {
      json.Null();
    }
    json.Key("shows");
    json.Int(part.shows);
    json.Key("keys_read");
    json.Int(part.keys_read);
    json.Key("pacing");
    WritePacing(json, part.pacing);
    json.Key("frame_loop");
    // Null tells a part that never entered a frame loop from one whose loop showed nothing.
    if (part.frame_loop) {
      WritePacing(json, *part.frame_loop);
    } else {
      json.Null();
    }
    json.Key("transitions");
    json.BeginArray();
    for (const TransitionRecord& transition : part.transitions) {
      json.BeginObject();
      json.Key("name");
      json.String(transition.name);
      json.Key("start");
      json.Seconds(transition.start_ps);
      json.Key("shows");
      json.Int(transition.shows);
      json.Key("pacing");
      WritePacing(json, transition.pacing);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("modules");
  json.BeginArray();
  for (const ModuleRecord& module : modules_) {
    json.BeginObject();
    json.Key("file");
    json.String(module.file);
    json.Key("start");
    json.Seconds(module.start_ps);
    json.Key("loaded");
    json.Bool(module.loaded);
    if (module.loaded) {
      json.Key("layout");
      // Any non-zero slot count other than 15 is reported as the 31-sample layout.
      json.String(module.sample_slots == 15 ? "15-sample" : "31-sample");
      json.Key("channels");
      json.Int(module.channels);
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("end");
  json.Seconds(end_ps_);
  json.Key("exit_code");
  json.Int(exit_code_);
  json.EndObject();
  return json.text() + "\n";
}

}  // namespace host
