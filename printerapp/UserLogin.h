#pragma once
// A user's own login checked against the system's accounts through PAM, for requests
// that act for that user (a job that will print with the user's stored secrets, the
// user's secrets page): PAPPL itself checks logins only for its administrators.

#include <pappl/pappl.h>

#include <string>

// The user and password of an HTTP Basic Authorization header; false when it is not one.
bool basicCredentials(const std::string& header, std::string& user, std::string& password);

// Whether the password is the user's, asked of PAM's service (PAPPL's auth-service).
bool isUsersPassword(const std::string& service, const std::string& user, const std::string& password);

// The login a request carries: none, a wrong one, or a user whose password PAM accepted.
struct Login {
  bool given = false;
  bool valid = false;
  std::string user;
};
Login loginOf(pappl_client_t* client);
