/*
 * Looks each address up in the environment on every call and falls back to a built-in default,
 * caching nothing, so a changed variable counts from the next call.
 */
#include "platform/Config.h"

namespace platform::config {
namespace {
// An empty variable counts as unset: RK_SITE_NAME set to "" still gives "youtube", so a default
// can be replaced but not blanked. Fallbacks must be Latin-1 text.
QString setting(const char* env, const char* fallback) {
  const QString v = qEnvironmentVariable(env);
  return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}
}  // namespace

QString ResolverBase() { return setting("RK_RESOLVER_BASE", ""); }
QString SiteDomain() { return setting("RK_SITE_DOMAIN", "youtube.com"); }
QString SiteName() { return setting("RK_SITE_NAME", "youtube"); }
QString ConnectionCheckAddress() {
  // The site the program exists to reach: when it answers, downloads can work.
  return setting("RK_CONNECTION_CHECK_ADDRESS", "https://www.youtube.com/");
}
QString AccountLoginAddress() {
  return setting("RK_ACCOUNT_LOGIN_ADDRESS", "https://www.youtube.com/signin");
}
QString UploadPageAddress() {
  return setting("RK_UPLOAD_PAGE_ADDRESS", "https://www.youtube.com/upload");
}
QString MyVideosPageAddress() {
  return setting("RK_MY_VIDEOS_PAGE_ADDRESS", "https://www.youtube.com/my_videos");
}
QString SearchPageAddress() { return setting("RK_SEARCH_PAGE_ADDRESS", "reelkeep://site/"); }
QString ContactPageAddress() { return setting("RK_CONTACT_PAGE_ADDRESS", "reelkeep://site/"); }

}  // namespace platform::config
