#pragma once

namespace zubrelt {

// Loads the system's font configuration (every configuration file and the
// font caches it names), once a process. The toolkit does the same the
// first time a text is measured, on the main thread, and it is the largest
// single part of the toolkit's start. Called first on a thread of its own
// while the main thread waits for the display, it takes that part off the
// way to the first frame. A call while another is loading waits for it, so
// the main thread calls it before its first text and never loads twice.
void LoadFontConfiguration();

// Whether the controls' face is to be hinted, as the font configuration
// says of it. Debian's package of the face configures it unhinted, and every
// toolkit that reads that setting draws it so; Qt reads only the hinting's
// style, so the controls' font asks for none itself. Loads the configuration
// first (see above).
bool ControlFaceHinted();

}  // namespace zubrelt
