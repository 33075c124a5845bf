#include "download/DownloadFlow.h"

#include <QFileInfo>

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

  if (addressText.isEmpty()) return addressText;
  if (!addressText.toLower().contains(platform::config::SiteDomain().toLower())) return addressText;

  ResolverValues values;
  QString message;
  if (!resolver_.Resolve(addressText, &values, &message)) {
    prompts_.ShowMessage(message.isEmpty() ? QString::fromLatin1(kCannotFindUrl) : message);
    return {};
  }
  replyText_ = values.ReplyText;
  resolved_ = ResolvedFromValues(values);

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
  if (!queue_.Busy()) queue_.StartNext();
  return {};
}

QString DownloadFlow::Paste(const QString& boxText, const QString& clipboardText) {
  const QString address = PastedAddress(clipboardText);
  return address.isEmpty() ? boxText : address;
}

QString TransferFailedMessage(const QString& caption, const QString& reason) {
  return "Cannot download " + caption + "! " + reason +
         " The entry is marked \"Download Failed\"; press GO with an empty address box to try "
         "it again.";
}

}  // namespace download
