#pragma once

#include <QByteArray>

namespace vpub::converter {

// The number of colour components of the pixels an ICC profile describes: 3 for an RGB
// profile, 1 for a grey one, 0 for any other kind (CMYK, Lab, device links) or for data that
// is not a whole profile. A profile goes into an output only with pixels of its kind.
int iccComponents(const QByteArray& profile);

// A JPEG file with the profile in its APP2 "ICC_PROFILE" segments (after the JFIF segment),
// unless it holds one already.
QByteArray withJpegIccProfile(const QByteArray& jpeg, const QByteArray& profile);

}  // namespace vpub::converter
