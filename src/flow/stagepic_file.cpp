// The stage picture list: one picture path per stage, line n for stage n.
#include "flow/stage_table.h"

#include "platform/regular_file.h"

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
  // Only a regular file: a pipe in its place would hold the start for good.
  ReadOpen status = READ_OPEN_DONE;
  std::FILE* file = regular_file_open(STAGEPIC_PATH, &status);
  if (status == READ_OPEN_MISSING) {
    std::printf("File not found - stagepic.dat\n");
    return;
  }
  if (file == nullptr) {
    std::printf("Cannot read stagepic.dat - %s\n", regular_file_why(status).c_str());
    return;
  }
  stage_pictures_read(file, pictures);
  std::fclose(file);
}

void stage_pictures_load(GameFlow* flow) {
  if (flow == nullptr) return;
  stage_pictures_load_file(flow->stage_pictures);
}
