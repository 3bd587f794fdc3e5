import { createRoot } from "react-dom/client";
import App from "./screen/App";
import "./styles.css";

createRoot(document.getElementById("root")!).render(<App />);
