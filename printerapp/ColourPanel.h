#pragma once
// The colour panel for a printer's defaults, reached from the printer's page: the page
// colorpanel-web shows for a CUPS queue, on the same host core, here for a printer of
// the application. The application starts colorpanel-web for the printer on the
// loopback interface and passes the page's requests through to it, for administrators
// only; colorpanel-web reads the printer's defaults and saves them over the
// application's own socket.

#include <pappl/pappl.h>

#include <string>

struct AppContext;

inline constexpr const char* kColourPanelPath = "/quorin/colour";

// GET /quorin/colour?printer=NAME: starts the printer's panel when needed and sends
// the browser to it. data is the AppContext.
bool serveColourPanel(pappl_client_t* client, void* data);

// Adds the link to the panel on the printer's page, once per printer.
void linkColourPanel(pappl_printer_t* printer);

// Where colorpanel-web saves and reads: the application's socket.
void setColourPanelSocket(const std::string& socketPath);

// Ends the panels still running, when the application ends.
void stopColourPanels();
