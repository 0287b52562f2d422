// The stage picture list: one picture path per stage, line n for stage n.
#include "flow/stage_table.h"

#include <cstring>

void stage_pictures_read(std::FILE* file, StagePictures& pictures) {
  for (auto& entry : pictures) entry[0] = '\0';
  for (auto& entry : pictures) {
    if (std::fgets(entry.data(), STAGEPIC_LINE_BUFFER, file) == nullptr) {
      entry[0] = '\0';  // fgets leaves the buffer undefined after a read error
      return;
    }
    entry[std::strcspn(entry.data(), "\n\r\a")] = '\0';
  }
}

void stage_pictures_load_file(StagePictures& pictures) {
  for (auto& entry : pictures) entry[0] = '\0';
  std::FILE* file = std::fopen(STAGEPIC_PATH, "r");
  if (file == nullptr) {
    std::printf("File not found - stagepic.dat\n");
    return;
  }
  stage_pictures_read(file, pictures);
  std::fclose(file);
}

void stage_pictures_load(GameFlow* flow) {
  if (flow == nullptr) return;
  stage_pictures_load_file(flow->stage_pictures);
}
