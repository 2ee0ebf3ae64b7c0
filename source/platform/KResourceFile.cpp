#include "platform/KResourceFile.h"

KResourceFile::~KResourceFile() = default;
