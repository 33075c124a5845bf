/*
 * Turns a press of GO into work for the download queue. Go() first restarts what already waits,
 * then either hands the address to the scheduler and returns at once, or asks the resolver itself,
 * fits the title, asks before overwriting and appends the entry. The text it returns is what the
 * address box holds next: the input comes back when it was not taken up, and an empty string
 * clears the box.
 */
#include "download/DownloadFlow.h"

#include <QFileInfo>
#include <QUrl>

#include "download/ResolveScheduler.h"
#include "platform/Config.h"

namespace download {

DownloadFlow::DownloadFlow(DownloadQueue& queue, AddressResolver& resolver, shell::Prompts& prompts,
                           std::function<QString()> outputFolder)
    : queue_(queue),
      resolver_(resolver),
      prompts_(prompts),
      outputFolder_(std::move(outputFolder)) {}

QString DownloadFlow::Go(const QString& addressText) {
  // GO with nothing to resolve is the user's way to try failed entries again, once each.
  if (addressText.isEmpty()) queue_.RetryFailed();
  queue_.RestartWaiting();

  if (addressText.isEmpty()) {
    if (scheduler_) scheduler_->Resume();
    return addressText;
  }
  // builtin_ is tested before it is called, because calling an empty std::function throws.
  if (scheduler_ && builtin_ && builtin_()) {
    // The extractor decides which pages it can read; text that is no address gets told so.
    const QString address = addressText.trimmed();
    if (!IsWebAddress(address)) {
      prompts_.ShowMessage(QString::fromLatin1(kNotWebAddress));
      return addressText;
    }
    scheduler_->Add(address);
    return {};
  }
  if (!AcceptedByService(addressText)) return addressText;

  ResolverValues values;
  QString message;
  if (!resolver_.Resolve(addressText, &values, &message)) {
    prompts_.ShowMessage(message.isEmpty() ? QString::fromLatin1(kCannotFindUrl) : message);
    return {};
  }
  replyText_ = values.ReplyText;
  resolved_ = ResolvedFromValues(values);

  // Clearing resolved_ keeps LastResolved() from offering a video that was never queued;
  // replyText_ still holds the reply.
  if (IsUnavailableTitle(resolved_.VideoTitle)) {
    resolved_ = {};
    prompts_.ShowMessage(QString::fromLatin1(kNotAvailable));
    return {};
  }

  resolved_.VideoTitle = FitTitle(resolved_.VideoTitle, resolved_.MediaExtension);
  const QString fileName = resolved_.VideoTitle + resolved_.MediaExtension;
  if (QFileInfo::exists(outputFolder_() + fileName) &&
      !prompts_.Confirm("File with name " + fileName + " already exists! Overwrite?"))
    return {};

  queue_.Append(fileName, resolved_.MediaAddress, resolved_.AudioAddress, addressText,
                resolved_.AudioSize);
  // While a transfer runs the entry is only appended; starting it here would disturb the current
  // one.
  if (!queue_.Busy()) queue_.StartNext();
  return {};
}

QString DownloadFlow::Paste(const QString& boxText, const QString& clipboardText) {
  const QString address = PastedAddress(clipboardText);
  return address.isEmpty() ? boxText : address;
}

bool AcceptedByService(const QString& addressText) {
  if (addressText.toLower().contains(platform::config::SiteDomain().toLower())) return true;
  const QString host = QUrl(addressText.trimmed()).host().toLower();
  return host == QLatin1String(kShortLinkHost) || host == "www." + QLatin1String(kShortLinkHost);
}

QString TransferFailedMessage(const QString& caption, const QString& reason) {
  return "Cannot download " + caption + "! " + reason +
         " The entry is marked \"Download Failed\"; press GO with an empty address box to try "
         "it again.";
}

}  // namespace download
