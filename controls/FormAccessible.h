#pragma once

// Tells assistive technology that a form shown as a window is a window. The application
// object installs it once it exists.
void InstallFormAccessibility();
