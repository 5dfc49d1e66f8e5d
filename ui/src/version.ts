// The program's version, taken from CMakeLists.txt when the interface is built.
declare const __APP_VERSION__: string;

export const appVersion: string = __APP_VERSION__;
