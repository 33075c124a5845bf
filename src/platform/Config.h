#pragma once
// Addresses the program talks to. Built-in defaults, each overridable by an environment variable
// (listed in the README). They are not stored in reelkeep.ini. For the web panel's pages only a
// setting's scheme, host and port count; the pages' paths are fixed by the web panel.
#include <QString>

namespace platform::config {

// RK_RESOLVER_BASE: base address of a resolver service's getvideourl.php; empty (the default):
// none, the program resolves addresses itself.
QString ResolverBase();
QString SiteDomain();              // RK_SITE_DOMAIN: the video site's host name
QString SiteName();                // RK_SITE_NAME: the video site's name, "youtube"
QString ConnectionCheckAddress();  // RK_CONNECTION_CHECK_ADDRESS
QString AccountLoginAddress();     // RK_ACCOUNT_LOGIN_ADDRESS
QString UploadPageAddress();       // RK_UPLOAD_PAGE_ADDRESS
QString MyVideosPageAddress();     // RK_MY_VIDEOS_PAGE_ADDRESS
QString SearchPageAddress();       // RK_SEARCH_PAGE_ADDRESS
QString ContactPageAddress();      // RK_CONTACT_PAGE_ADDRESS

}  // namespace platform::config
