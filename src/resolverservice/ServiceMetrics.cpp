/*
 * Keeps running totals of answered requests and finished resolutions and renders them, together
 * with the gauges the caller passes in, as one Prometheus text page. The counting methods only add
 * to members, and text() reads them without resetting anything, so the totals grow for as long as
 * the object lives.
 */
#include "resolverservice/ServiceMetrics.h"

namespace resolverservice {
namespace {

// Up to 12 significant digits and a point whatever the locale, so 0.05 gives "0.05".
QByteArray number(double v) { return QByteArray::number(v, 'g', 12); }

// Must come before the samples of its metric, once per name.
void header(QByteArray& out, const char* name, const char* type, const char* help) {
  out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

}  // namespace

// Buckets are cumulative, as Prometheus wants: 0.3 s raises the six from 0.5 to 30. A time of 40 s
// raises none of them and shows only in count_, which text() writes as the +Inf bucket.
void ServiceMetrics::countResolution(const QString& source, double seconds) {
  ++resolutions_[source];
  ++count_;
  sum_ += seconds;
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++buckets_[i];
}

QByteArray ServiceMetrics::text(const Gauges& g) const {
  QByteArray out;
  header(out, "reelkeep_resolver_requests_total", "counter", "Requests answered, by status.");
  for (auto it = requests_.begin(); it != requests_.end(); ++it)
    out += "reelkeep_resolver_requests_total{status=\"" + QByteArray::number(it.key()) + "\"} " +
           QByteArray::number(it.value()) + '\n';
  header(out, "reelkeep_resolver_resolutions_total", "counter",
         "Resolutions, by where the answer came from.");
  // The source goes into the label unescaped, so it must hold no quote, backslash or line break.
  for (auto it = resolutions_.begin(); it != resolutions_.end(); ++it)
    out += "reelkeep_resolver_resolutions_total{source=\"" + it.key().toLatin1() + "\"} " +
           QByteArray::number(it.value()) + '\n';
  header(out, "reelkeep_resolver_resolution_seconds", "histogram",
         "Time from a request to its answer.");
  for (size_t i = 0; i < kBuckets.size(); ++i)
    out += "reelkeep_resolver_resolution_seconds_bucket{le=\"" + number(kBuckets[i]) + "\"} " +
           QByteArray::number(buckets_[i]) + '\n';
  out += "reelkeep_resolver_resolution_seconds_bucket{le=\"+Inf\"} " + QByteArray::number(count_) +
         '\n';
  out += "reelkeep_resolver_resolution_seconds_sum " + number(sum_) + '\n';
  out += "reelkeep_resolver_resolution_seconds_count " + QByteArray::number(count_) + '\n';
  header(out, "reelkeep_resolver_waiting_requests", "gauge", "Requests waiting for a run.");
  out += "reelkeep_resolver_waiting_requests " + QByteArray::number(g.waiting) + '\n';
  header(out, "reelkeep_resolver_running_extractors", "gauge", "Resolutions running now.");
  out += "reelkeep_resolver_running_extractors " + QByteArray::number(g.running) + '\n';
  header(out, "reelkeep_resolver_draining", "gauge", "1 after SIGTERM, while running work ends.");
  out += "reelkeep_resolver_draining " + QByteArray(g.draining ? "1" : "0") + '\n';
  // An age of 0 is written; a negative one leaves out the header too.
  if (g.extractorAgeDays >= 0) {
    header(out, "reelkeep_resolver_extractor_age_days", "gauge",
           "Days since the extractor's release.");
    out += "reelkeep_resolver_extractor_age_days " + number(g.extractorAgeDays) + '\n';
  }
  return out;
}

}  // namespace resolverservice
