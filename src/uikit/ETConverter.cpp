/*
 * Converts a compact font into a TrueType file and then verifies it, answering false at once when
 * either path is missing.
 */
#include "uikit/ETConverter.h"

#include <vector>

#include "uikit/EtFontConverter.h"

bool ETConverter::ttfFromFTF(const std::optional<std::string>& ftfFile,
                             const std::optional<std::string>& ttfFile,
                             const std::optional<std::u16string>& specifiedUnicodes,
                             int flags) {
  if (!ftfFile || !ttfFile)
    return false;
  std::vector<uint16_t> codes;
  if (specifiedUnicodes)
    codes.assign(specifiedUnicodes->begin(), specifiedUnicodes->end());
  // No code units, absent or empty, go as null with count 0.
  const uint16_t* list = codes.empty() ? nullptr : codes.data();
  et_ttf_from_ftf(ftfFile->c_str(), ttfFile->c_str(), list, codes.size(), flags);
  // The answer is whether verification returns 0.
  return et_verify_ttf(ftfFile->c_str(), ttfFile->c_str(), list, codes.size(), flags) == 0;
}
