// ForgePictures: paints all 24 records (the scenic and ray-traced ones through the scenes
// unit), checks each against what its part relies on, and writes the store, one indexed
// PNG per record and a contact sheet of all 24 at twice their size with their labels.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "forge/constraints.h"
#include "forge/forge.h"
#include "forge/pictures/all_pictures.h"
#include "forge/pictures/contact_sheet.h"
#include "forge/pictures/pictures.h"
#include "forge/raster/raster.h"
#include "forge/scenes/scenes.h"

namespace forge {
namespace {

using driver::PictureRecord;

// One painting job; jobs touch only their own records, so they run side by side.
struct Job {
  std::function<void(std::vector<PictureRecord>&)> paint;
};

std::vector<Job> Jobs() {
  const auto one = [](int index, void (*paint)(PictureRecord&)) {
    return Job{[index, paint](std::vector<PictureRecord>& r) { paint(r[index]); }};
  };
  return {
      Job{[](std::vector<PictureRecord>& r) {
        PictureRecord frames[4];
        PaintSwingFrames(frames);
        for (int i = 0; i < 4; ++i) r[1 + i] = frames[i];
      }},
      one(0, pictures::PaintCaptions),
      one(5, PaintGlassBackground),
      one(6, pictures::PaintStrips),
      one(7, pictures::PaintHiddenLayers),
      one(8, pictures::PaintSwingingLogo),
      one(9, PaintDotSphereBackground),
      one(10, PaintTorusTile),
      one(11, PaintSpaceScene),
      one(12, PaintPortrait),
      one(13, pictures::PaintSmallLogo),
      one(14, pictures::PaintTitleWords),
      one(15, pictures::PaintGreenLogo),
      one(16, pictures::PaintBigLogo),
      one(17, PaintRampPicture),
      one(18, pictures::PaintFlagBackground),
      one(19, PaintChristmasLower),
      one(20, PaintChristmasUpper),
      one(21, PaintWater),
      one(22, PaintExtraOne),
      one(23, PaintExtraTwo),
  };
}

}  // namespace

std::vector<PictureRecord> PaintAllPictures() {
  std::vector<PictureRecord> records(driver::kPictureCount);
  const std::vector<Job> jobs = Jobs();
  // A few workers take jobs in a fixed order; the result does not depend on which
  // worker paints what, only the wall time does.
  const unsigned workers = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t j = next++; j < jobs.size(); j = next++) jobs[j].paint(records);
    });
  }
  for (std::thread& t : threads) t.join();
  // The dot part installs record 9's palette over the second caption's colours 101..121
  // and then fades the caption out from them: record 9 carries the caption's ramp there.
  std::copy(records[0].palette.begin() + 3 * 101, records[0].palette.begin() + 3 * 122,
            records[9].palette.begin() + 3 * 101);
  return records;
}

std::string PictureFileName(int index) {
  std::string label(driver::kPictureUses[index].label);
  if (label.empty()) label = index == 22 ? "extra-1" : "extra-2";
  const size_t dot = label.find('.');
  if (dot != std::string::npos) label.resize(dot);
  for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char name[64];
  std::snprintf(name, sizeof name, "%02d-%s.png", index, label.c_str());
  return name;
}

int ForgePictures(const std::filesystem::path& out_dir) {
  const std::vector<PictureRecord> records = PaintAllPictures();
  const Faults faults = CheckStore(records);
  for (const std::string& fault : faults) std::fprintf(stderr, "quirn-forge: %s\n", fault.c_str());
  std::error_code ec;
  std::filesystem::create_directories(out_dir / "pictures", ec);
  if (ec) {
    std::fprintf(stderr, "quirn-forge: cannot create %s\n", (out_dir / "pictures").c_str());
    return 1;
  }
  bool ok = faults.empty();
  std::string message;
  for (int i = 0; i < driver::kPictureCount; ++i) {
    if (!raster::WriteRecordPng(out_dir / "pictures" / PictureFileName(i), records[i], message)) {
      std::fprintf(stderr, "quirn-forge: %s\n", message.c_str());
      ok = false;
    }
  }
  if (!pictures::WriteContactSheet(out_dir / "contact-sheet.png", records, message)) {
    std::fprintf(stderr, "quirn-forge: %s\n", message.c_str());
    ok = false;
  }
  // The store only when every record holds: the build must not pick up a broken one,
  // nor an older one left from an earlier run.
  if (!ok) {
    std::filesystem::remove(out_dir / "pictures.store", ec);
    return 1;
  }
  driver::StoreError error = driver::StoreError::kNone;
  if (!driver::WriteStoreFile(out_dir / "pictures.store", records, &error)) {
    std::fprintf(stderr, "quirn-forge: %s: %s\n", (out_dir / "pictures.store").c_str(),
                 std::string(driver::StoreErrorText(error)).c_str());
    return 1;
  }
  return 0;
}

}  // namespace forge
