// Test helper: another program on the same display that drags with synthetic input (XTest),
// so the window tests can drag onto the real window as a user would.
//
//   outside_drag_source --to X,Y FILE...
//       Shows a small window at the screen's top-left corner that offers FILE... as a list of
//       file addresses, and drags from it to X,Y (screen coordinates). Exit 0 when the drop
//       was taken, 2 when it was refused.
//   outside_drag_source --press X,Y --to X,Y
//       Presses the first button at one place, moves to the other and releases there (a drag
//       that starts inside someone else's window). Exit 0.
//
// Exit 3 when the drag did not end within 30 seconds, 64 on bad arguments.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Point {
  int x = 0;
  int y = 0;
};

struct Drag {
  Point from;
  Point to;
  bool offers_files = false;
  std::vector<std::string> uris;
  int step = 0;
  bool released = false;
  bool refused = false;
  int exit_code = 3;
};

constexpr int kTravelSteps = 24;
constexpr int kHoverSteps = 10;

bool parse_point(const char* text, Point& point) {
  return text && std::sscanf(text, "%d,%d", &point.x, &point.y) == 2;
}

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void move_pointer(Point at) {
  XTestFakeMotionEvent(x_display(), -1, at.x, at.y, CurrentTime);
  XFlush(x_display());
}

void press_button(bool down) {
  XTestFakeButtonEvent(x_display(), 1, down ? True : False, CurrentTime);
  XFlush(x_display());
}

// One step of the gesture every 30 ms: press, travel in small moves (the toolkit needs motion
// to start a drag and the target needs positions to answer), hover a little, release.
gboolean next_step(gpointer data) {
  auto* drag = static_cast<Drag*>(data);
  const int step = drag->step++;
  if (step == 0) {
    move_pointer(drag->from);
  } else if (step == 1) {
    press_button(true);
  } else if (step < 2 + kTravelSteps) {
    const int i = step - 1;
    move_pointer({drag->from.x + (drag->to.x - drag->from.x) * i / kTravelSteps,
                  drag->from.y + (drag->to.y - drag->from.y) * i / kTravelSteps});
  } else if (step < 2 + kTravelSteps + kHoverSteps) {
    move_pointer({drag->to.x + (step % 2), drag->to.y});
  } else {
    move_pointer(drag->to);
    press_button(false);
    drag->released = true;
    if (!drag->offers_files) {
      drag->exit_code = 0;
      g_timeout_add(300, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
    }
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void start_gesture(Drag& drag) { g_timeout_add(30, next_step, &drag); }

void data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  std::vector<gchar*> uris;
  for (auto& uri : drag->uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
}

gboolean drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer user) {
  static_cast<Drag*>(user)->refused = true;
  return TRUE;  // no animation back to the source
}

void drag_end(GtkWidget*, GdkDragContext*, gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  drag->exit_code = drag->refused ? 2 : 0;
  gtk_main_quit();
}

// The drag starts from the middle of the source window once it is on the screen.
gboolean source_shown(GtkWidget* window, GdkEvent*, gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  drag->from = {x + gtk_widget_get_allocated_width(window) / 2, y + gtk_widget_get_allocated_height(window) / 2};
  start_gesture(*drag);
  return FALSE;
}

GtkWidget* source_window(Drag& drag) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Files to drop");
  gtk_window_set_default_size(GTK_WINDOW(window), 100, 50);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
  gtk_container_add(GTK_CONTAINER(window), box);
  static const GtkTargetEntry kUriList[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, kUriList, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(data_get), &drag);
  g_signal_connect(box, "drag-failed", G_CALLBACK(drag_failed), &drag);
  g_signal_connect(box, "drag-end", G_CALLBACK(drag_end), &drag);
  g_signal_connect(window, "map-event", G_CALLBACK(source_shown), &drag);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "outside_drag_source: no display\n");
    return 64;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x_display(), &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "outside_drag_source: the display has no XTest\n");
    return 64;
  }

  Drag drag;
  bool have_target = false;
  bool have_press = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) {
      have_target = parse_point(argv[++i], drag.to);
    } else if (std::strcmp(argv[i], "--press") == 0 && i + 1 < argc) {
      have_press = parse_point(argv[++i], drag.from);
    } else {
      gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
      if (!uri) return 64;
      drag.uris.emplace_back(uri);
      g_free(uri);
    }
  }
  drag.offers_files = !drag.uris.empty();
  if (!have_target || have_press == drag.offers_files) {
    std::fprintf(stderr, "usage: outside_drag_source --to X,Y FILE... | --press X,Y --to X,Y\n");
    return 64;
  }

  if (drag.offers_files) gtk_widget_show_all(source_window(drag));
  else start_gesture(drag);
  g_timeout_add_seconds(30, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_main();
  if (!drag.released) press_button(false);
  return drag.exit_code;
}
