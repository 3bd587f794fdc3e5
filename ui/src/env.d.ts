/// <reference types="vite/client" />

// True in the development builds, which may post commands to the development server.
declare const __DEV_BRIDGE__: boolean;
