/*
 * Builds a window row from its parts, putting the short label into its presentation form on the
 * way in.
 */
#include "shared/widgetmodel/CustomWindowRow.h"

#include "shared/naming/MicroLabels.h"

namespace corvane {

// Inside the initialisers each name means the parameter, not the member, so the moves empty the
// arguments. Code that assigns shortLabel on a finished row bypasses the conversion done here.
CustomWindowRow::CustomWindowRow(std::string id, std::string providerSlug, std::string providerName,
                                 std::string windowLabel, const std::string& shortLabel, std::optional<double> percent,
                                 std::optional<Date> resetAt, std::optional<std::int64_t> forecastEtaSeconds,
                                 std::optional<std::int64_t> limitWindowSeconds, std::optional<Date> lastReadAt)
    : id(std::move(id)),
      providerSlug(std::move(providerSlug)),
      providerName(std::move(providerName)),
      windowLabel(std::move(windowLabel)),
      shortLabel(WindowLabelTaxonomy::presentationLabel(shortLabel)),
      percent(percent),
      resetAt(resetAt),
      forecastEtaSeconds(forecastEtaSeconds),
      limitWindowSeconds(limitWindowSeconds),
      lastReadAt(lastReadAt) {}

}  // namespace corvane
