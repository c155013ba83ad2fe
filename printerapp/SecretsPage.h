#pragma once
// "My Print Secrets": the page where users keep their own user-authentication account
// and password and their secure-print password, for the jobs they print. Only the user,
// logged in with their own account, reaches their secrets; the page never shows them
// back, only whether each is kept; over the network it is served encrypted only.

#include <pappl/pappl.h>

inline constexpr const char* kSecretsPath = "/secrets";

// PAPPL's resource callback; data is the AppContext.
bool serveSecretsPage(pappl_client_t* client, void* data);
