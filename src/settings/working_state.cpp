/*
 * Defines construction and destruction where the unique_ptr members' types are complete.
 */
#include "settings/working_state.h"

#include "output/jpeg_image.h"

namespace zubrelt {

WorkingState::WorkingState() = default;
WorkingState::~WorkingState() = default;

}  // namespace zubrelt
