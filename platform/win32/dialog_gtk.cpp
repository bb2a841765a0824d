// The GTK 3 side of the dialog host: one window per dialog, its controls placed absolutely in
// dialog units measured from the template's font as Windows measures them, the person's clicks
// and keys routed to the dialog procedure.
#include "platform/win32/dialog_gtk.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace zelo {

// Builds and runs one GTK window per open dialog. The constructor styles a hidden window with the
// template's font, measures dialog units from that font, and places one control per item in a
// fixed container; run shows the window and spins a main loop until stop quits it.
// GtkDialogWidgets is the state every signal handler shares: each handler gets its address as data
// and maps a widget back to its item by position in controls. Clicks, Escape and the close box go
// to click_dialog_button and act_on_dialog, so the procedure decides what they do. GTK must have
// been started by start before a view is built.
struct GtkDialogWidgets {
  DialogWindow* dialog = nullptr;
  GtkWidget* window = nullptr;
  GtkCssProvider* css = nullptr;
  std::vector<GtkWidget*> controls;  // one per item, in template order
  std::vector<std::string> shown;    // per item: the text GTK was given, to see edits
  // Created by the constructor and idle until run; stop quits it.
  GMainLoop* loop = nullptr;
};

namespace {

// Windows faces that templates name, and the installed faces drawn in their place.
struct FaceAlias {
  std::string_view windows_face;
  const char* linux_family;
};
// Compared byte for byte with the template's face; any other face is used as named.
constexpr FaceAlias face_aliases[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
};

// A template without DS_SETFONT gets the desktop's face at the size Windows dialogs use.
constexpr const char* default_family = "sans-serif";
constexpr int default_point_size = 9;

// Quotes and backslashes are dropped because the family is spliced between double quotes in the
// CSS, where either character would end or escape the string.
std::string linux_family(const char* face) {
  for (const FaceAlias& alias : face_aliases) {
    if (alias.windows_face == face) return alias.linux_family;
  }
  std::string family = face;
  std::erase_if(family, [](char c) { return c == '"' || c == '\\'; });
  return family;
}

// The template's font, and controls as compact as Windows draws them: the theme's padding
// would not fit a 12-unit edit or a 14-unit button.
std::string dialog_css(const DialogTemplate& layout) {
  // Both DS_SETFONT and a face are needed: a face Foo at 8 points gives `* { font-family: "Foo";
  // font-size: 8pt; }`.
  const bool has_font = (layout.style & DS_SETFONT) && layout.face_name != nullptr;
  const std::string family = has_font ? linux_family(layout.face_name) : default_family;
  const int points = has_font ? layout.point_size : default_point_size;
  return "* { font-family: \"" + family + "\"; font-size: " + std::to_string(points) + "pt; }\n"
         "entry { min-height: 0; padding: 0 2px; border-radius: 0; }\n"
         "button { min-height: 0; min-width: 0; padding: 0 4px; }\n";
}

// Invalid sequences are replaced so GTK, which needs UTF-8, accepts any bytes; the caller's own
// bytes stay untouched.
std::string valid_utf8(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result = valid;
  g_free(valid);
  return result;
}

// A provider on a style context styles only that widget, so it is added to every widget, including
// internal children, which forall visits.
void add_style(GtkWidget* widget, gpointer css) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                 GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), add_style, css);
}

// Pixels per 4 horizontal and per 8 vertical dialog units: the average width of the 52 Latin
// letters, rounded as Windows rounds it, and the font's full height.
struct BaseUnits {
  int x;
  int y;
};

// The width of the 52 letters divided by 26 and halved rounds the average half up: 364 pixels
// gives 364/26 = 14, then (14 + 1) / 2 = 7 pixels per 4 units.
BaseUnits measure_base_units(GtkWidget* styled) {
  PangoContext* context = gtk_widget_get_pango_context(styled);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int letters_width = 0;
  pango_layout_get_pixel_size(layout, &letters_width, nullptr);
  g_object_unref(layout);
  PangoFontMetrics* metrics =
      pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  const int height = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics)) +
                     PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  return {(letters_width / 26 + 1) / 2, height};
}

// With a base of 7 per 4 units, 50 units give 50 × 7 / 4 = 87.5, rounded to 88 pixels.
int to_pixels(int units, int base, int units_per_base) {
  return static_cast<int>(std::lround(static_cast<double>(units) * base / units_per_base));
}

void set_program_icon(GtkWindow* window, HINSTANCE instance) {
  const IconGroup* group = program_icon_group(instance);
  if (group == nullptr) return;
  GList* pixbufs = nullptr;
  for (const IconImage& image : group->images) {
    // An image with no positive size cannot make a pixbuf, so it is skipped.
    if (image.size <= 0) continue;
    const std::vector<std::uint8_t> rgba = icon_rgba(image);
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    // Rows are size × 4 bytes: 8-bit RGBA with alpha.
    pixbufs = g_list_append(pixbufs, gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                               image.size, image.size,
                                                               image.size * 4));
    // The pixbuf holds its own reference to the bytes, so dropping this one leaves the pixels
    // alive.
    g_bytes_unref(bytes);
  }
  gtk_window_set_icon_list(window, pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

// Returns controls.size() when the widget is none of the controls, which callers test against the
// item count.
std::size_t item_of_widget(const GtkDialogWidgets& w, const GtkWidget* widget) {
  for (std::size_t i = 0; i < w.controls.size(); ++i) {
    if (w.controls[i] == widget) return i;
  }
  return w.controls.size();
}

// Tab and Shift+Tab go through the WS_TABSTOP controls in template order, as on Windows.
void move_focus(GtkDialogWidgets& w, bool backward) {
  // With stops at items 0, 2 and 5 and focus on item 2 (k = 1), forward gives (1 + 1) % 3 = 2,
  // item 5, and backward gives (1 + 3 − 1) % 3 = 0, item 0. With focus on no stop, forward takes
  // the first and backward the last.
  std::vector<std::size_t> stops;
  for (std::size_t i = 0; i < w.dialog->items.size(); ++i) {
    if (w.dialog->items[i].spec->style & WS_TABSTOP) stops.push_back(i);
  }
  if (stops.empty()) return;
  const std::size_t focused = item_of_widget(w, gtk_window_get_focus(GTK_WINDOW(w.window)));
  std::size_t at = stops.size();
  for (std::size_t k = 0; k < stops.size(); ++k) {
    if (stops[k] == focused) at = k;
  }
  const std::size_t n = stops.size();
  const std::size_t next = at == n ? (backward ? n - 1 : 0) : (backward ? at + n - 1 : at + 1) % n;
  gtk_widget_grab_focus(w.controls[stops[next]]);
}

// Every button shares this handler, so the item is found from the widget and its template id is
// passed on.
void on_clicked(GtkButton* button, gpointer data) {
  auto& w = *static_cast<GtkDialogWidgets*>(data);
  const std::size_t item = item_of_widget(w, GTK_WIDGET(button));
  if (item < w.dialog->items.size()) {
    click_dialog_button(handle_of(*w.dialog), w.dialog->items[item].spec->id);
  }
}

// Returning TRUE keeps GTK from handling the key as well. Tab is taken here so that GTK's own
// focus chain is never used.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& w = *static_cast<GtkDialogWidgets*>(data);
  switch (event->keyval) {
    case GDK_KEY_Escape:
      act_on_dialog(handle_of(*w.dialog), DialogAction::press_escape);
      return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      // Shift+Tab can arrive as ISO_Left_Tab, so either form moves backward.
      move_focus(w, event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK));
      return TRUE;
    default:
      return FALSE;  // Enter reaches the default button through GTK's own activation
  }
}

// The close box asks, like Escape; the procedure decides whether the dialog ends.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<GtkDialogWidgets*>(data);
  act_on_dialog(handle_of(*w.dialog), DialogAction::close_box);
  return TRUE;
}

// Every control starts empty; show_text gives it the item's text. The final label covers any value
// outside the switch.
GtkWidget* make_control(const DialogItemTemplate& item) {
  switch (item.control) {
    case ControlClass::button:
      return gtk_button_new_with_label("");
    case ControlClass::edit: {
      GtkWidget* edit = gtk_entry_new();
      GtkEntry* entry = GTK_ENTRY(edit);
      gtk_entry_set_has_frame(entry, (item.style & WS_BORDER) != 0);
      gtk_entry_set_width_chars(entry, 0);  // the template decides the width
      // Enter in an edit activates the window's default button, whose click then reaches
      // on_clicked.
      gtk_entry_set_activates_default(entry, TRUE);
      // A single-line edit keeps the first line of pasted text.
      g_object_set(edit, "truncate-multiline", TRUE, nullptr);
      return edit;
    }
    case ControlClass::label: {
      // One line from the rectangle's corner: a text wider than its rectangle runs on to the
      // right instead of being cut.
      GtkWidget* label = gtk_label_new("");
      gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
      return label;
    }
  }
  return gtk_label_new("");
}

}  // namespace

// A failure leaves started false, so a later call tries again. Naming is tracked apart so that a
// later instance with a string 1 can still name the program.
bool GtkDialogView::start(HINSTANCE instance, std::string* failure) {
  static bool started = false;
  static bool named = false;
  if (!started) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset.
    if (!(x11 && *x11) && !(wayland && *wayland)) {
      *failure = "there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set)";
      return false;
    }
    if (g_get_prgname() == nullptr) g_set_prgname(program_invocation_short_name);
    if (!gtk_init_check(nullptr, nullptr)) {
      *failure = std::string("GTK cannot open the display \"") + (x11 && *x11 ? x11 : wayland) +
                 "\"";
      return false;
    }
    started = true;
  }
  // A screen saver's string 1 is its display name: the desktop shows it for the program.
  std::string display_name;
  if (!named && LoadStringA(instance, 1, &display_name) > 0) {
    g_set_application_name(display_name.c_str());
    gdk_set_program_class(display_name.c_str());
    named = true;
  }
  return true;
}

// Only an OK button is offered, so every answer is IDOK. Text goes through "%s" so that a percent
// sign in it is never read as a format.
int GtkDialogView::message_box(GtkDialogView* owner, const char* text, const char* caption,
                               UINT type) {
  GtkWindow* parent = owner ? GTK_WINDOW(owner->widgets_->window) : nullptr;
  const GtkMessageType kind = (type & MB_ICONERROR) ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER;
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s",
                                          valid_utf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), valid_utf8(caption).c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
  if (owner && owner->widgets_->dialog->topmost) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  // Blocks in GTK's own nested loop until the box is answered or closed.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return IDOK;
}

GtkDialogView::GtkDialogView(DialogWindow& dialog)
    : widgets_(std::make_unique<GtkDialogWidgets>()) {
  GtkDialogWidgets& w = *widgets_;
  w.dialog = &dialog;
  const DialogTemplate& layout = *dialog.spec;

  // The CSS is loaded and added to the window before measuring, so the base units come from the
  // template's font.
  w.css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(w.css, dialog_css(layout).c_str(), -1, nullptr);
  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w.window);
  gtk_window_set_title(window, valid_utf8(layout.caption ? layout.caption : "").c_str());
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_decorated(window, (layout.style & WS_CAPTION) != 0);
  gtk_window_set_deletable(window, (layout.style & WS_SYSMENU) != 0);
  set_program_icon(window, dialog.instance);
  add_style(w.window, w.css);

  // Measured on the window before any control exists; every position and size below uses these
  // units.
  const BaseUnits base = measure_base_units(w.window);
  const auto x_pixels = [&](int units) { return to_pixels(units, base.x, 4); };
  const auto y_pixels = [&](int units) { return to_pixels(units, base.y, 8); };
  gtk_window_move(window, x_pixels(layout.x), y_pixels(layout.y));
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, x_pixels(layout.cx), y_pixels(layout.cy));
  gtk_container_add(GTK_CONTAINER(w.window), fixed);

  for (std::size_t i = 0; i < dialog.items.size(); ++i) {
    const DialogItemTemplate& item = *dialog.items[i].spec;
    GtkWidget* control = make_control(item);
    gtk_widget_set_size_request(control, x_pixels(item.cx), y_pixels(item.cy));
    gtk_fixed_put(GTK_FIXED(fixed), control, x_pixels(item.x), y_pixels(item.y));
    w.controls.push_back(control);
    // The entry must exist before show_text, which writes shown[i].
    w.shown.emplace_back();
    show_text(i, dialog.items[i].text);
    if (item.control == ControlClass::button) {
      g_signal_connect(control, "clicked", G_CALLBACK(on_clicked), &w);
      // Each default button replaces the previous one, so with several the last in template order
      // is the default.
      if (item.style & BS_DEFPUSHBUTTON) {
        gtk_widget_set_can_default(control, TRUE);
        gtk_window_set_default(window, control);
      }
    }
  }
  // The first add_style ran before the controls existed; this pass styles them.
  add_style(fixed, w.css);
  g_signal_connect(w.window, "key-press-event", G_CALLBACK(on_key_press), &w);
  g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
  w.loop = g_main_loop_new(nullptr, FALSE);
}

// Destroying the window ends the style contexts' hold on the provider before the last reference is
// dropped here.
GtkDialogView::~GtkDialogView() {
  gtk_widget_destroy(widgets_->window);
  g_main_loop_unref(widgets_->loop);
  g_object_unref(widgets_->css);
}

// Every item must already have a control and a shown entry.
void GtkDialogView::show_text(std::size_t item, const std::string& text) {
  GtkDialogWidgets& w = *widgets_;
  GtkWidget* control = w.controls[item];
  const std::string utf8 = valid_utf8(text);
  switch (w.dialog->items[item].spec->control) {
    case ControlClass::button:
      gtk_button_set_label(GTK_BUTTON(control), utf8.c_str());
      w.shown[item] = utf8;
      break;
    case ControlClass::edit:
      gtk_entry_set_text(GTK_ENTRY(control), utf8.c_str());
      // Read back from the entry because it can change the text: with truncate-multiline, "a\nb"
      // is held as "a", and recording "a" keeps edited_text from reporting the program's own text
      // as an edit.
      w.shown[item] = gtk_entry_get_text(GTK_ENTRY(control));
      break;
    case ControlClass::label:
      gtk_label_set_text(GTK_LABEL(control), utf8.c_str());
      w.shown[item] = utf8;
      break;
  }
}

// A person who types and then restores the shown text reads as unedited, so the item keeps its
// original bytes, even bytes that are not UTF-8.
std::optional<std::string> GtkDialogView::edited_text(std::size_t item) const {
  const GtkDialogWidgets& w = *widgets_;
  if (w.dialog->items[item].spec->control != ControlClass::edit) return std::nullopt;
  const char* now = gtk_entry_get_text(GTK_ENTRY(w.controls[item]));
  if (w.shown[item] == now) return std::nullopt;
  return std::string(now);
}

void GtkDialogView::keep_above() { gtk_window_set_keep_above(GTK_WINDOW(widgets_->window), TRUE); }

// EndDialog during WM_INITDIALOG reaches stop before the loop runs, which does nothing, so ended
// is checked here instead.
void GtkDialogView::run(bool focus_first_tab_stop) {
  GtkDialogWidgets& w = *widgets_;
  gtk_widget_show_all(w.window);
  // GTK focuses (and selects) a control of its own choosing on show; undo that first.
  GtkWidget* chosen_by_gtk = gtk_window_get_focus(GTK_WINDOW(w.window));
  gtk_window_set_focus(GTK_WINDOW(w.window), nullptr);
  // GTK selects an edit's whole text when it focuses it; the selection is cleared so no text is
  // left highlighted.
  if (chosen_by_gtk && GTK_IS_EDITABLE(chosen_by_gtk)) {
    gtk_editable_select_region(GTK_EDITABLE(chosen_by_gtk), 0, 0);
  }
  if (focus_first_tab_stop) move_focus(w, false);
  if (!w.dialog->ended) g_main_loop_run(w.loop);
}

// Quits only a running loop; an ended dialog that has not yet run is caught by run's check of
// ended.
void GtkDialogView::stop() {
  if (g_main_loop_is_running(widgets_->loop)) g_main_loop_quit(widgets_->loop);
}

}  // namespace zelo
