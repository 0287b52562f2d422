/*
 * Edits a stage layout held in memory, with bounded undo and redo. The layout as it stood before a
 * step is copied whole into the undo ring, so undo and redo swap the current layout with a stored
 * one through push and pop. step_pending decides whether the next cell change opens a step or
 * joins the last one. edit_start must fill the model before the other functions use it.
 */
#include "flow/editor_model.h"

namespace {

void push(std::array<StageLayout, EDIT_UNDO_STEPS>& ring, int* top, int* count, const StageLayout& layout) {
  ring[*top] = layout;
  *top = (*top + 1) % EDIT_UNDO_STEPS;
  if (*count < EDIT_UNDO_STEPS) ++*count;  // a full ring drops its oldest entry
}

// The caller must check that count is above zero. top is the next free entry, so it steps back
// before the read; adding EDIT_UNDO_STEPS first keeps the remainder from going negative, so 0 goes
// to 127.
StageLayout pop(std::array<StageLayout, EDIT_UNDO_STEPS>& ring, int* top, int* count) {
  *top = (*top + EDIT_UNDO_STEPS - 1) % EDIT_UNDO_STEPS;
  --*count;
  return ring[*top];
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void edit_start(EditorModel* model, const StageLayout& layout) {
  *model = EditorModel{};
  model->layout = layout;
  model->saved = layout;
  model->kind = 1;
}

int edit_set(EditorModel* model, int column, int cell, int kind, int starts_step) {
  if (column < 0 || column >= LAYOUT_COLUMNS || cell < 0 || cell >= LAYOUT_CELLS) return 0;
  if (kind < 0 || kind > LAYOUT_KIND_MAX) return 0;
  if (starts_step != 0) model->step_pending = 1;
  std::int8_t& at = model->layout.cells[column][cell];
  if (at == kind) return 0;
  // With no entry to go back to, even a change that would join a step has to open one.
  if (model->step_pending != 0 || model->undo_count == 0) {
    push(model->undo, &model->undo_top, &model->undo_count, model->layout);
    model->step_pending = 0;
  }
  // Zeroing the count is enough: push and pop work relative to redo_top, wherever it stands.
  model->redo_count = 0;
  model->escape_armed = 0;
  at = static_cast<std::int8_t>(kind);
  return 1;
}

int edit_replace(EditorModel* model, const StageLayout& layout) {
  if (layout.cells == model->layout.cells) return 0;
  push(model->undo, &model->undo_top, &model->undo_count, model->layout);
  model->redo_count = 0;
  model->escape_armed = 0;
  // A drag still painting after this must not fold its cells into the replacement's step.
  model->step_pending = 1;
  model->layout = layout;
  return 1;
}

int edit_undo(EditorModel* model) {
  if (model->undo_count == 0) return 0;
  // The current layout is stored before the next line overwrites it, so redo can bring it back.
  push(model->redo, &model->redo_top, &model->redo_count, model->layout);
  model->layout = pop(model->undo, &model->undo_top, &model->undo_count);
  model->step_pending = 1;  // a drag going on after this is a step of its own
  return 1;
}

int edit_redo(EditorModel* model) {
  if (model->redo_count == 0) return 0;
  push(model->undo, &model->undo_top, &model->undo_count, model->layout);
  model->layout = pop(model->redo, &model->redo_top, &model->redo_count);
  model->step_pending = 1;
  return 1;
}

void edit_move(EditorModel* model, int columns, int cells) {
  model->column = clamp(model->column + columns, 0, LAYOUT_COLUMNS - 1);
  model->cell = clamp(model->cell + cells, 0, LAYOUT_CELLS - 1);
}

// Compares the cells themselves, so undoing back to the saved layout counts as saved again.
int edit_unsaved(const EditorModel* model) { return model->layout.cells != model->saved.cells ? 1 : 0; }

void edit_mark_saved(EditorModel* model) { model->saved = model->layout; }

EditEscape edit_escape(EditorModel* model) {
  if (edit_unsaved(model) == 0 || model->escape_armed != 0) return EDIT_ESCAPE_QUIT;
  model->escape_armed = 1;
  return EDIT_ESCAPE_WARN;
}

void edit_disarm(EditorModel* model) { model->escape_armed = 0; }
