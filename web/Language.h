#pragma once
// The browser's language among those the panel speaks: the host core's one
// matcher of Accept-Language, which the Printer Application's pages share.
#include "host/Languages.h"

namespace web {

using host::panelLanguage;

}  // namespace web
