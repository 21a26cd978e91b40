// A Weston module for the end-to-end test, which has no seat to click with: on SIGUSR2 it logs
// every top-level window shown in the compositor's layers ("shown 'TITLE' of APP_ID"), and on
// SIGUSR1 it asks each of them to close, as a window's close button does.
// Load with: weston --modules=/path/to/this.so --log=FILE

#include <csignal>
#include <memory>

#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h>
#else
#include <libweston-desktop/libweston-desktop.h>
#endif
#include <libweston/libweston.h>

namespace {

struct TWindowControl {
  ~TWindowControl() {
    for (wl_event_source* source : {logSource, closeSource}) {
      if (source != nullptr) {
        wl_event_source_remove(source);
      }
    }
  }

  weston_compositor* compositor = nullptr;
  wl_event_source* logSource = nullptr;
  wl_event_source* closeSource = nullptr;
  wl_listener destroyed{};
};

template <class TVisit>
void ForEachShownWindow(weston_compositor* compositor, TVisit visit) {
  weston_layer* layer;
  wl_list_for_each(layer, &compositor->layer_list, link) {
    weston_view* view;
    wl_list_for_each(view, &layer->view_list.link, layer_link.link) {
      if (weston_view_is_mapped(view) && weston_surface_is_desktop_surface(view->surface)) {
        visit(weston_surface_get_desktop_surface(view->surface));
      }
    }
  }
}

const char* Text(const char* text) {
  return text != nullptr ? text : "";
}

int LogWindows(int, void* data) {
  auto* control = static_cast<TWindowControl*>(data);
  weston_log("window control: listing\n");
  ForEachShownWindow(control->compositor, [](weston_desktop_surface* surface) {
    weston_log("window control: shown '%s' of %s\n",
               Text(weston_desktop_surface_get_title(surface)),
               Text(weston_desktop_surface_get_app_id(surface)));
  });
  return 0;
}

int CloseWindows(int, void* data) {
  auto* control = static_cast<TWindowControl*>(data);
  ForEachShownWindow(control->compositor, [](weston_desktop_surface* surface) {
    weston_log("window control: closing '%s'\n", Text(weston_desktop_surface_get_title(surface)));
    weston_desktop_surface_close(surface);
  });
  return 0;
}

// The compositor's end frees the module's state, which it owns from the module's start.
void Destroy(wl_listener* listener, void*) {
  TWindowControl* control = wl_container_of(listener, control, destroyed);
  const std::unique_ptr<TWindowControl> owned(control);
  wl_list_remove(&control->destroyed.link);
}

}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char**) {
  auto control = std::make_unique<TWindowControl>();
  wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
  control->compositor = compositor;
  control->logSource = wl_event_loop_add_signal(loop, SIGUSR2, LogWindows, control.get());
  control->closeSource = wl_event_loop_add_signal(loop, SIGUSR1, CloseWindows, control.get());
  if (control->logSource == nullptr || control->closeSource == nullptr) {
    return -1;
  }
  control->destroyed.notify = Destroy;
  // From here the state is the compositor's, until Destroy.
  wl_signal_add(&compositor->destroy_signal, &control.release()->destroyed);
  weston_log("window control: ready\n");
  return 0;
}
