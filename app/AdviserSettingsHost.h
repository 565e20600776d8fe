#pragma once
// The settings the adviser and the web-address settings read, connected to
// the program's own: the adviser's worker reads the program's configuration
// (section "LIRUM"), the web addresses the configuration, the per-user
// profile and the current skin's "Surface.ini", and open in the browser
// (http and https only); the online-service library asks for the product
// path and the external configuration copy.
void InstallAdviserSettings();
