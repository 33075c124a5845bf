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

inline constexpr const char* kCannotFindUrl =
    "Cannot find download URL! Check your Internet connection or firewall settings.";
inline constexpr const char* kNotAvailable =
    "Sorry, this file is not available for download right now! Please use different URL or try "
    "again later.";

class DownloadFlow {
 public:
  DownloadFlow(DownloadQueue& queue, AddressResolver& resolver, shell::Prompts& prompts,
               std::function<QString()> outputFolder);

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
  QString replyText_;
  ResolvedVideo resolved_;
};

// The message for a transfer that ended without its file.
QString TransferFailedMessage(const QString& caption, const QString& reason);

}  // namespace download
