/*
 * Sends each request either to the resolver service or to the built-in resolver, and reads the
 * settings that decide and shape this. UsesService decides once and remembers the answer, while
 * configureBuiltin applies the settings again before each built-in request. ResolveInBackground
 * goes to the built-in resolver without asking UsesService, so callers must make that check
 * themselves.
 */
#include "download/resolve/ResolverChoice.h"

#include "download/resolve/ResolverReply.h"
#include "platform/Config.h"
#include "platform/ProfileFile.h"

namespace download {

QString ConfiguredResolverBase(const QString& iniPath) {
  // The configuration value wins; the ini file is read only when that value is blank.
  QString base = platform::config::ResolverBase().trimmed();
  if (base.isEmpty() && !iniPath.isEmpty())
    base = platform::ReadProfileString(iniPath, "Resolver", "Base", {}).trimmed();
  // RequestUrl appends the script name directly to the base, so the slash has to be there.
  if (!base.isEmpty() && !base.endsWith('/')) base += '/';
  return base;
}

int ConfiguredMaxHeight(const QString& iniPath) {
  if (iniPath.isEmpty()) return kDefaultMaxHeight;
  bool ok = false;
  const int h =
      platform::ReadProfileString(iniPath, "Download", "MaxHeight", {}).trimmed().toInt(&ok);
  // "0" and "720" are accepted; "-5", "720p" and an empty value fall back to the default.
  return ok && h >= 0 ? h : kDefaultMaxHeight;
}

bool ConfiguredSoundOnly(const QString& iniPath) {
  return !iniPath.isEmpty() &&
         platform::ReadProfileString(iniPath, "Download", "SoundOnly", {}).trimmed() == "1";
}

QStringList ConfiguredSubtitleLanguages(const QString& iniPath) {
  if (iniPath.isEmpty()) return {};
  return SubtitleLanguageList(
      platform::ReadProfileString(iniPath, "Download", "SubtitleLanguages", {}));
}

void ResolverChoice::configureBuiltin() {
  const QString ini = iniPath_ ? iniPath_() : QString();
  builtin_.setTwoStreams(true, ConfiguredMaxHeight(ini));
  builtin_.setSegmentedStreams(true);
  builtin_.setSoundOnly(ConfiguredSoundOnly(ini));
  builtin_.setSubtitleLanguages(ConfiguredSubtitleLanguages(ini));
  // The resolver object is shared between requests, so this clears what an earlier
  // ResolveInBackground switched on.
  builtin_.setPlaylists(false);
}

ResolverChoice::ResolverChoice(std::function<QString()> iniPath) : iniPath_(std::move(iniPath)) {}

bool ResolverChoice::UsesService() {
  // Later changes to the settings do not alter the choice, since the base is read only on this
  // first pass.
  if (!chosen_) {
    chosen_ = true;
    const QString base = ConfiguredResolverBase(iniPath_ ? iniPath_() : QString());
    service_ = !base.isEmpty();
    client_.setBase(base);
  }
  return service_;
}

bool ResolverChoice::Resolve(const QString& pageAddress, ResolverValues* values, QString* message) {
  if (UsesService()) return client_.Resolve(pageAddress, values, message);
  configureBuiltin();
  return builtin_.Resolve(pageAddress, values, message);
}

QPointer<QObject> ResolverChoice::ResolveInBackground(const QString& pageAddress,
                                                      std::function<void(const Resolution&)> done) {
  // The same choices as every resolution of the panel; the scheduler asks about playlists.
  configureBuiltin();
  // Must follow configureBuiltin, which switches playlists off.
  builtin_.setPlaylists(true);
  return builtin_.resolve(pageAddress, std::move(done));
}

void ResolverChoice::ResolveAgain(const QString& pageAddress,
                                  std::function<void(bool, const QString&, const QString&)> done) {
  if (UsesService()) {
    // Asynchronous as the built-in resolver: the window keeps taking input meanwhile.
    client_.fetch(pageAddress, [done](bool ok, const QString& reply, const QString&) {
      // A failed fetch is given empty values, so the callback receives false with an empty media
      // address.
      const ResolvedVideo v = ResolvedFromValues(ok ? ReplyValues(reply) : ResolverValues{});
      // ReplyValues fills in no sound stream, so the audio address is always empty on this path.
      done(ok, v.MediaAddress, {});
    });
    return;
  }
  configureBuiltin();
  builtin_.resolve(pageAddress, [done](const Resolution& r) {
    const ResolvedVideo v = ResolvedFromValues(r.Values);
    done(r.Found, v.MediaAddress, v.AudioAddress);
  });
}

}  // namespace download
