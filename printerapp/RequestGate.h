#pragma once
// Every request PAPPL authorizes passes here first (PAPPL's authorization callback, the
// one hook PAPPL 1.3 calls before it accepts a job): a job's choices and the printer
// defaults an administrator sets must be the PPD's choices in a combination its
// constraints allow; a secret sent as an attribute is refused (PAPPL would store and
// show it); logins are checked through PAM, administrators against the admin group,
// and a job that would print with a user's stored secrets must come from that user.
// Anyone may print without a login otherwise, as IPP Everywhere clients expect.
//
// PAPPL lets the callback answer only with an HTTP status, so a refusal is sent here
// as the IPP response, after the document has been read, and the connection is closed
// behind it: PAPPL's own answer that follows then reaches nobody.

#include <pappl/pappl.h>

// The authorization callback; data is the AppContext.
http_status_t gateRequest(pappl_client_t* client, const char* group, gid_t groupId, void* data);
