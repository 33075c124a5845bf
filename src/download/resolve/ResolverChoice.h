#pragma once
// Which resolver the Download panel asks: a resolver service when one is configured
// (RK_RESOLVER_BASE, else [Resolver] Base in reelkeep.ini), otherwise the built-in one. The
// choice is made at the first request and kept while the program runs. The built-in resolver may
// answer two streams, the picture up to [Download] MaxHeight lines (default 1080, 0: no limit).
#include <QString>
#include <functional>

#include "download/resolve/AddressResolver.h"
#include "download/resolve/BuiltinResolver.h"
#include "download/resolve/ResolverClient.h"

namespace download {

// The configured service's base address ending with "/"; empty when none is configured.
QString ConfiguredResolverBase(const QString& iniPath);
// [Download] MaxHeight of reelkeep.ini; kDefaultMaxHeight when missing or not a number >= 0.
int ConfiguredMaxHeight(const QString& iniPath);
// [Download] SoundOnly (1: the sound alone) and [Download] SubtitleLanguages ("en, de").
bool ConfiguredSoundOnly(const QString& iniPath);
QStringList ConfiguredSubtitleLanguages(const QString& iniPath);

class ResolverChoice : public AddressResolver {
 public:
  // `iniPath` is asked once, at the first request (reelkeep.ini is read by then).
  explicit ResolverChoice(std::function<QString()> iniPath);

  bool Resolve(const QString& pageAddress, ResolverValues* values, QString* message) override;
  // Resolves once more for an expired media address; `done(ok, media, audio)` follows later,
  // never from inside this call.
  void ResolveAgain(const QString& pageAddress,
                    std::function<void(bool, const QString&, const QString&)> done);

  // The built-in resolver in the background (GO without a service): the handle stops it.
  QPointer<QObject> ResolveInBackground(const QString& pageAddress,
                                        std::function<void(const Resolution&)> done);

  ResolverClient& client() { return client_; }
  BuiltinResolver& builtin() { return builtin_; }
  // Whether requests go to a resolver service (decides when not decided yet).
  bool UsesService();

 private:
  void configureBuiltin();
  std::function<QString()> iniPath_;
  ResolverClient client_;
  BuiltinResolver builtin_;
  bool chosen_ = false;
  bool service_ = false;
};

}  // namespace download
