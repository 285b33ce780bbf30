/*
 * Keeps one dialog per debug window in step with the shared Model. On a tick ViewsTick refreshes
 * the model, Sync copies what changed under the model's lock, and the dialogs then draw from those
 * copies with the lock released. Window rects flow back into the model, watch edits go through
 * BeginEdit and EndEdit, and a chosen menu command is parked in Views and run as the tick's last
 * act.
 */
#include "kuv/debug/view.h"

#include <imgui.h>

#include <cstring>
#include <map>
#include <memory>

#include "host/clock.h"
#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/debug/model.h"
#include "kuv/dialog/dialog.h"

namespace kuv::debug {

namespace {

constexpr int kTickSlot = dialog::kDebugWindowsSlot;
constexpr uint32_t kTickGapMs = 10;  // the pump runs every millisecond; the views need far less

// Converted when copied, so drawing a frame needs no conversion of the rows.
struct ShownRow {
  std::string first, second;  // UTF-8
};

struct ListView {
  int id = 0;
  int kind = kKindLog;
  std::unique_ptr<dialog::Dialog> dialog;
  std::vector<ShownRow> rows;
  // This, refreshedAt and rowCount describe the model at the last copy; Sync compares them to
  // decide on a new one.
  uint64_t appended = 0;
  uint32_t refreshedAt = 0;
  size_t rowCount = 0;
  int scrollFrames = 0;  // frames left that scroll to the newest row
  // -1 when no row is edited. Set only after BeginEdit agrees, and put back after EndEdit.
  int editRow = -1;
  // Requests the focus for the field's first frame only; asking on each frame would never let it
  // go.
  bool editFocus = false;
  // Room for 31 bytes and the terminator; a longer value is cut when the edit begins.
  char editText[32] = {};
};

struct MainView {
  std::unique_ptr<dialog::Dialog> dialog;
  std::vector<ShownRow> status;
  std::vector<MenuItem> menu;
  uint32_t refreshedAt = 0;
};

struct Views {
  MainView main;
  // Each draw callback holds the raw address of its ListView, so a view must not move while its
  // dialog lives.
  std::map<int, std::unique_ptr<ListView>> lists;
  int command = 0;  // a menu command chosen in this tick's frame
  // Set at the first attempt, so a failed creation is not repeated on each tick; ViewsClose clears
  // it.
  bool mainTried = false;
};

Views& TheViews() {
  static Views v;
  return v;
}

std::vector<ShownRow> Shown(const std::deque<Row>& rows) {
  std::vector<ShownRow> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.push_back({host::SjisToUtf8(r.first), host::SjisToUtf8(r.second)});
  return out;
}

dialog::Geometry GeometryOf(const Rect& r) { return {r.x, r.y, r.w, r.h}; }
Rect RectOf(const dialog::Geometry& g) { return {g.x, g.y, g.w, g.h}; }

// One borderless GUI window over the whole dialog. ImGui::End must follow even when this returns
// false.
bool BeginWholeWindow(bool menuBar) {
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoBringToFrontOnFocus | (menuBar ? ImGuiWindowFlags_MenuBar : 0);
  // Popped right after Begin, so the narrow padding applies to this window and not to its menus.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2, 2));
  bool open = ImGui::Begin("##whole", nullptr, flags);
  ImGui::PopStyleVar();
  return open;
}

constexpr ImGuiTableFlags kTableFlags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                                        ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingFixedFit;

// Only notes the chosen command. Running it here could end the program in the middle of the
// dialog's own frame.
void DrawMain(MainView& v, int* command) {
  if (BeginWholeWindow(true)) {
    if (ImGui::BeginMenuBar()) {
      if (ImGui::BeginMenu("ウインドウ")) {
        for (const MenuItem& item : v.menu)
          if (ImGui::MenuItem(host::SjisToUtf8(item.title).c_str(), nullptr, item.checked)) *command = item.id;
        if (ImGui::MenuItem("全て表示")) *command = kMenuShowAll;
        if (ImGui::MenuItem("全て非表示")) *command = kMenuHideAll;
        if (ImGui::MenuItem("終了")) *command = kMenuEnd;
        ImGui::EndMenu();
      }
      ImGui::EndMenuBar();
    }
    if (ImGui::BeginTable("status", 2, kTableFlags)) {
      ImGui::TableSetupScrollFreeze(0, 1);
      ImGui::TableSetupColumn("status", ImGuiTableColumnFlags_WidthFixed, 100);
      ImGui::TableSetupColumn("status2", ImGuiTableColumnFlags_WidthStretch, 300);
      ImGui::TableHeadersRow();
      for (const ShownRow& r : v.status) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(r.first.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(r.second.c_str());
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

// Enter hands the text to EndEdit; leaving the field any other way, such as Esc or a click
// elsewhere, hands it null.
void DrawEditField(ListView& v, int row) {
  ImGui::SetNextItemWidth(-1);
  if (v.editFocus) {
    ImGui::SetKeyboardFocusHere();
    v.editFocus = false;
  }
  bool entered = ImGui::InputText("##edit", v.editText, sizeof v.editText,
                                  ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  // Tested before the deactivation, because Enter deactivates the field too and the text would
  // otherwise be dropped.
  if (entered) {
    std::string text = v.editText;
    EndEdit(v.id, row, &text);
    v.editRow = -1;
  } else if (ImGui::IsItemDeactivated()) {
    EndEdit(v.id, row, nullptr);
    v.editRow = -1;
  }
}

void DrawList(ListView& v) {
  if (BeginWholeWindow(false)) {
    bool single = v.kind == kKindLog;
    if (ImGui::BeginTable("rows", single ? 1 : 2, kTableFlags)) {
      ImGui::TableSetupScrollFreeze(0, 1);
      if (single) {
        ImGui::TableSetupColumn("CONTENT", ImGuiTableColumnFlags_WidthStretch, 200);
      } else {
        ImGui::TableSetupColumn("VARIABLE", ImGuiTableColumnFlags_WidthFixed, 60);
        ImGui::TableSetupColumn("STATE", ImGuiTableColumnFlags_WidthStretch, 100);
      }
      ImGui::TableHeadersRow();
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(v.rows.size()));
      // The clipper submits only rows in sight. The edited row is forced in, since a field that is
      // not submitted loses its focus and DrawEditField could not call EndEdit.
      if (v.editRow >= 0) clipper.ForceDisplayRangeByIndices(v.editRow, v.editRow + 1);
      while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const ShownRow& r = v.rows[static_cast<size_t>(i)];
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          // Rows can hold equal text, and the edit field has a fixed label; the index keeps their
          // GUI ids apart.
          ImGui::PushID(i);
          ImGui::Selectable(r.first.c_str(), false,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick);
          // BeginEdit stands last, so it is asked only for a double click on a watch row while no
          // other edit is open.
          if (v.kind == kKindWatch && ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0) && v.editRow < 0 &&
              BeginEdit(v.id, i)) {
            v.editRow = i;
            v.editFocus = true;
            std::snprintf(v.editText, sizeof v.editText, "%s", r.second.c_str());
          }
          if (!single) {
            ImGui::TableNextColumn();
            if (v.editRow == i)
              DrawEditField(v, i);
            else
              ImGui::TextUnformatted(r.second.c_str());
          }
          ImGui::PopID();
        }
      }
      // The cursor is below the last submitted row here, and 1.0 aligns that place with the bottom
      // of the view.
      if (v.scrollFrames > 0) {
        ImGui::SetScrollHereY(1.0f);
        --v.scrollFrames;
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

// Under the model's lock: views made, dropped and brought up to date; true
// when a list window's view was made.
bool Sync(Model& m, Views& views) {
  bool made = false;
  if (!views.main.dialog && !views.mainTried) {
    views.mainTried = true;
    views.main.dialog = dialog::Dialog::Create(host::SjisToUtf8(SJ("デバッグウインドウ")), GeometryOf(m.main.rect),
                                               dialog::kResizable | dialog::kShown,
                                               [&views] { DrawMain(views.main, &views.command); });
  }
  if (views.main.dialog) {
    // The user may have moved or resized the window, so the rect on screen replaces the model's.
    m.main.rect = RectOf(views.main.dialog->GetGeometry());
    views.main.menu.clear();
    for (const ListWindow& w : m.windows) views.main.menu.push_back({w.id, w.title, w.visible});
    if (views.main.refreshedAt != m.main.refreshedAt) {
      views.main.refreshedAt = m.main.refreshedAt;
      views.main.status.clear();
      for (const Row& r : m.main.status) views.main.status.push_back({r.first, host::SjisToUtf8(r.second)});
      views.main.dialog->Invalidate();
    }
  }
  // erase gives the next iterator, so the loop steps forward itself only when the view stays.
  for (auto it = views.lists.begin(); it != views.lists.end();) {
    if (FindWindow(m, it->first))
      ++it;
    else
      it = views.lists.erase(it);
  }
  for (ListWindow& w : m.windows) {
    std::unique_ptr<ListView>& slot = views.lists[w.id];
    if (!slot) {
      auto v = std::make_unique<ListView>();
      v->id = w.id;
      v->kind = w.kind;
      ListView* raw = v.get();
      v->dialog = dialog::Dialog::Create(host::SjisToUtf8(w.title), GeometryOf(w.rect), dialog::kResizable,
                                         [raw] { DrawList(*raw); });
      // A count the model will not reach, so the comparison below fills a new view on this same
      // pass.
      v->appended = ~uint64_t{0};
      slot = std::move(v);
      made = true;
    }
    ListView& v = *slot;
    // A view whose dialog could not be made stays in the map, which keeps later ticks from trying
    // again.
    if (!v.dialog) continue;
    v.dialog->Show(w.visible);
    // A hidden window keeps the rect it last had on screen.
    if (v.dialog->Shown()) w.rect = RectOf(v.dialog->GetGeometry());
    if (m.frozenSet && m.frozen == w.id) continue;  // its repaint waits for KuvEndUpdate
    // The size alone would miss a row that replaces another, so the counter and the time are
    // compared as well.
    if (v.appended != w.appended || v.rowCount != w.rows.size() || v.refreshedAt != w.refreshedAt) {
      // The GUI limits scrolling by the previous frame's content height, so the first frame lays
      // out the new rows and the second can reach the last one.
      if (v.appended != w.appended) v.scrollFrames = 2;
      v.appended = w.appended;
      v.rowCount = w.rows.size();
      v.refreshedAt = w.refreshedAt;
      v.rows = Shown(w.rows);
      v.dialog->Invalidate();
    }
  }
  return made;
}

void Tick(uint32_t now) {
  static uint32_t last = 0;
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10 ms, enough
  // to run.
  if (now - last < kTickGapMs) return;
  last = now;
  ViewsTick(now);
}

}  // namespace

void ViewsOpen() {
  dialog::SetUser(kTickSlot, Tick, ViewsClose);
  // Called directly, past the gap in Tick, so the main window is made now and not at the next
  // pump.
  ViewsTick(host::NowMs());
  display::RaiseWindow();  // the game window in front again
}

void ViewsTick(uint32_t now) {
  Model& m = TheModel();
  Views& views = TheViews();
  // Stays outside the locked blocks, like the other calls that may lock the model: one thread
  // cannot take a std::mutex twice.
  RefreshDue(now);
  bool made;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!m.main.exists) return;
    made = Sync(m, views);
  }
  if (made) display::RaiseWindow();  // a new list window leaves the game window in front
  for (auto& [id, v] : views.lists) {
    if (!v->dialog) continue;
    if (v->dialog->TakeCloseAsk()) KuvDebugWindowToggleControl(id);  // closing hides
    // The lock is held for this test only, so other threads can use the model while the GUI draws.
    bool frozen;
    {
      std::lock_guard<std::mutex> lock(m.mutex);
      frozen = m.frozenSet && m.frozen == id;
    }
    if (!frozen) v->dialog->FrameIfDue(now);
    // Frames still owed to scrolling must come even when no row changes.
    if (v->scrollFrames > 0) v->dialog->Invalidate();
  }
  if (views.main.dialog) {
    views.main.dialog->TakeCloseAsk();  // the main debug window stays while the game runs
    views.main.dialog->FrameIfDue(now);
  }
  int command = views.command;
  // Cleared before the command runs, so a tick started from within it would not run it again.
  views.command = 0;
  if (command) RunMenuCommand(command);  // may end the program: nothing after it
}

void ViewsClose() {
  Model& m = TheModel();
  Views& views = TheViews();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    // Rects are saved while the windows still exist; the views are destroyed below, after the lock
    // is released.
    if (views.main.dialog && m.main.exists) m.main.rect = RectOf(views.main.dialog->GetGeometry());
    for (auto& [id, v] : views.lists) {
      ListWindow* w = FindWindow(m, id);
      if (w && v->dialog && v->dialog->Shown()) w->rect = RectOf(v->dialog->GetGeometry());
    }
  }
  views.lists.clear();
  views.main = MainView{};
  views.mainTried = false;
  dialog::SetUser(kTickSlot, nullptr, nullptr);
}

dialog::Dialog* test::ViewOf(int id) {
  Views& views = TheViews();
  if (id == kMainView) return views.main.dialog.get();
  auto it = views.lists.find(id);
  return it == views.lists.end() ? nullptr : it->second->dialog.get();
}

}  // namespace kuv::debug
