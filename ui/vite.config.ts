import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// Two builds: the program's (talks only to the desktop shell) and the development one
// (`--mode devbridge`), which can also post commands to the development server over HTTP.
export default defineConfig(({ mode, command }) => {
  const devBridge = command === "serve" || mode === "devbridge";
  return {
    base: "./",
    plugins: [react()],
    define: {
      __DEV_BRIDGE__: JSON.stringify(devBridge),
    },
    build: {
      target: "es2022",
      sourcemap: false,
      reportCompressedSize: false,
      chunkSizeWarningLimit: 1000,
      rollupOptions: { output: { hashCharacters: "base36" } },
    },
    server: {
      port: 1430,
      strictPort: true,
      proxy: { "/api": "http://127.0.0.1:1431" },
    },
    test: {
      include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
      environment: "node",
      testTimeout: 30000,
      // One worker: the suite is small, and spawning many workers on a loaded machine times out.
      fileParallelism: false,
    },
  };
});
