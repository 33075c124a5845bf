/*
 * Sends each resolution to a resolver service when a base address is configured, else to the
 * built-in resolver; the choice is made at first use and then kept.
 */
#include "download/ResolverChoice.h"

#include "platform/Config.h"
#include "platform/ProfileFile.h"

namespace download {

QString ConfiguredResolverBase(const QString& iniPath) {
  QString base = platform::config::ResolverBase().trimmed();
  if (base.isEmpty() && !iniPath.isEmpty())
    base = platform::ReadProfileString(iniPath, "Resolver", "Base", {}).trimmed();
  // The base ends in exactly one added slash when it had none: "host/api" becomes "host/api/". An
  // empty base stays empty, which UsesService() takes as no service.
  if (!base.isEmpty() && !base.endsWith('/')) base += '/';
  return base;
}

ResolverChoice::ResolverChoice(std::function<QString()> iniPath) : iniPath_(std::move(iniPath)) {}

bool ResolverChoice::UsesService() {
  if (!chosen_) {
    chosen_ = true;
    const QString base = ConfiguredResolverBase(iniPath_ ? iniPath_() : QString());
    service_ = !base.isEmpty();
    client_.setBase(base);
  }
  return service_;
}

bool ResolverChoice::Resolve(const QString& pageAddress, ResolverValues* values, QString* message) {
  return UsesService() ? client_.Resolve(pageAddress, values, message)
                       : builtin_.Resolve(pageAddress, values, message);
}

}  // namespace download
