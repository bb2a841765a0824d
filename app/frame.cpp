// render_frame: tick, clear, the formation the show state names, status line, present.
#include "app/frame.h"

#include <cstdio>

#include "show/scenes.h"

namespace zelo {

namespace {

constexpr D3DCOLOR clear_blue = 0xFF0000FF;
constexpr D3DCOLOR status_black = 0xFF000000;

void draw_status_line(ID3DXFont* font, const ShowState& state) {
  // Without a font the show goes on without its status line.
  if (font == nullptr) return;
  font->Begin();
  const std::string text = status_line(state);
  RECT area{10, 10, 600, 40};
  font->DrawTextA(text.c_str(), -1, &area, DT_SINGLELINE, status_black);
  font->End();
}

}  // namespace

std::string status_line(const ShowState& state) {
  char text[256];
  std::snprintf(text, sizeof text, "flm %.2f /sec, %d sec, %d", state.fps, pass_seconds(state),
                static_cast<int>(state.move_progress));
  return text;
}

// Whole seconds of the schedule clock, in unsigned arithmetic so they survive the clock's wrap.
int pass_seconds(const ShowState& state) {
  return static_cast<int>((state.now_ms - state.schedule_start_ms) / 1000u);
}

HRESULT render_frame(Saver& saver, FrameObserver* observer) {
  ShowState& state = saver.show_state;
  state.fps_frame_count += 1;
  director_tick(state, saver.settings);

  IDirect3DDevice9* device = saver.render_device->device();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear_blue, 1.0f, 0);
  if (SUCCEEDED(device->BeginScene())) {
    const ScreenSize screen{static_cast<int>(saver.screen_width),
                            static_cast<int>(saver.screen_height)};
    draw_scene(state.scene, state, saver.assets->scene_objects(), screen);
    draw_status_line(saver.status_font.get(), state);
    device->EndScene();
    if (observer) observer->frame_drawn(device);
  }
  const HRESULT presented = device->Present(nullptr, nullptr, nullptr, nullptr);
  if (FAILED(presented)) device->Reset(saver.render_device->present_parameters());
  return presented;
}

}  // namespace zelo
