#pragma once

#include "imaging/contracts/form_entry.h"

// One scanned page of the class form read: registered by its corner marks,
// its page code and each box's code decoded from their own crops, each
// box's print found against its tint.

namespace zubrelt {

FormPageRead ReadFormPage(const FormPageRequest& request);

}  // namespace zubrelt
