// The floor the program's cold start is measured against: the least a
// WebKitGTK window can do to show a page. One GtkWindow, one WebKitWebView
// on an inline page, and the two renderer settings the program makes (the
// DMA-BUF renderer off, hardware acceleration "never"); nothing else. It
// takes the program's --automation so that WebKitWebDriver starts and
// probes it the same way; the page notes its own first painted frame (the
// task after its first animation frame) where the benchmark's probe reads
// the program's.
//
//   cc bench/bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1) -o bare-window
//   bare-window [--automation]
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html lang=\"es\"><head><meta charset=\"UTF-8\"><title>Kesto POS</title>"
    "</head><body><h1>Punto de Venta</h1>"
    "<input data-testid=\"pos-search\" placeholder=\"Buscar producto\">"
    "<script>window.__ready = { seen: true, at: 0 };"
    "requestAnimationFrame(() => setTimeout(() => (window.__ready.at = performance.now())));"
    "</script></body></html>";

static WebKitWebView* create_web_view(WebKitAutomationSession* session, gpointer view) {
  (void)session;
  return WEBKIT_WEB_VIEW(view);
}

static void automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                               gpointer view) {
  (void)context;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare-window");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), view);
}

int main(int argc, char** argv) {
  gboolean automation = FALSE;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--automation") == 0) automation = TRUE;
  }
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                   settings, "is-controlled-by-automation", automation, NULL));
  g_object_unref(settings);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), view);
    // A WebDriver session ends by closing its window.
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
