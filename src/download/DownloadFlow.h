#pragma once
// GO in the Download panel and the paste of the address box, without widgets: resolve the page
// address, clean the title, ask before overwriting, queue the entry and start it.
#include <QString>

#include "download/list/DownloadQueue.h"
#include "download/resolve/AddressResolver.h"
#include "download/resolve/ResolverClient.h"
#include "download/resolve/ResolverReply.h"
#include "shell/Prompts.h"

namespace download {

class ResolveScheduler;

inline constexpr const char* kCannotFindUrl =
    "Cannot find download URL! Check your Internet connection or firewall settings.";
// The host of the site's short links, which a resolver service takes as well.
inline constexpr const char* kShortLinkHost = "youtu.be";
inline constexpr const char* kNotAvailable =
    "Sorry, this file is not available for download right now! Please use different URL or try "
    "again later.";

class DownloadFlow {
 public:
  DownloadFlow(DownloadQueue& queue, AddressResolver& resolver, shell::Prompts& prompts,
               std::function<QString()> outputFolder);

  // With the built-in resolver (`builtin` true) GO hands the address to `scheduler` and returns
  // at once; without it (a resolver service) GO waits for the service's answer.
  void setBackground(ResolveScheduler* scheduler, std::function<bool()> builtin) {
    scheduler_ = scheduler;
    builtin_ = std::move(builtin);
  }

  // GO with the address box's text. Returns the text the box holds afterwards.
  QString Go(const QString& addressText);

  // A click on the address box with `clipboardText` on the clipboard: the box's new text.
  static QString Paste(const QString& boxText, const QString& clipboardText);

  // The reply text of the last request (for a built-in resolution, the reply it amounts to).
  const QString& ReplyText() const { return replyText_; }
  const ResolvedVideo& LastResolved() const { return resolved_; }

 private:
  DownloadQueue& queue_;
  AddressResolver& resolver_;
  shell::Prompts& prompts_;
  std::function<QString()> outputFolder_;
  ResolveScheduler* scheduler_ = nullptr;
  std::function<bool()> builtin_;
  QString replyText_;
  ResolvedVideo resolved_;
};

// Whether a resolver service is asked for this text: it names the site (SiteDomain) or is one of
// the site's short links.
bool AcceptedByService(const QString& addressText);

// The message for a transfer that ended without its file.
QString TransferFailedMessage(const QString& caption, const QString& reason);

}  // namespace download
