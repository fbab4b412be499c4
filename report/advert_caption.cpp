// The report's first line: the maker's name or one of its other tools,
// drawn at random for every report.
#include "report/report.h"

const WCHAR* const AdvertCaptions[ADVERT_CAPTION_COUNT] = {
    u"Oribel",
    u"Try Oribel Telnet...",
    u"Try Oribel Ping...",
    u"Try Oribel Trace Route...",
    u"Try Oribel Port Scanner...",
    u"Try Oribel FTP Client...",
    u"Try Oribel SSH Terminal...",
    u"Try Oribel DNS Lookup...",
    u"Try Oribel Whois...",
    u"Try Oribel Serial Terminal...",
    u"Try Oribel Network Monitor...",
};

const WCHAR* PickAdvertCaption(void) {
  int r = DrawRandom();
  // r * 11 / 32768, in double precision as the device computes it.
  int index = -(int)((double)r * (1.0 / 32768.0) * -11.0);
  if (index < 0) index = 0;
  if (index >= ADVERT_CAPTION_COUNT) index = ADVERT_CAPTION_COUNT - 1;
  return AdvertCaptions[index];
}
